// The Debian package, made by cpack from the built tree: its name, what it
// installs, the dependencies worked out from what the programs link and
// load, and lintian finding no error in it.
#include "installtest.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace installtest;

// The package is built once, in initTestCase, which QTest runs before the other tests; they only
// read m_deb and m_contents. If it fails, QTest does not run them.
class TestPackage : public QObject {
    Q_OBJECT

    QTemporaryDir m_out;
    // Full path of the built package, empty until initTestCase has worked it out.
    QString m_deb;
    QStringList m_contents; // the paths the package installs

    // Reads one control field of the built package through dpkg-deb. The output ends in a newline,
    // which trimmed() removes so that callers can compare the value directly.
    QString field(const char *name) const
    {
        return run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QString::fromLatin1(name)}).out.trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!tool("dpkg-shlibdeps").isEmpty(), "dpkg-shlibdeps (dpkg-dev) is not installed");
        // The -B option sends the package to m_out, a temporary folder that goes with the test
        // object, so the build tree does not collect packages.
        const Run r =
            run(QStringLiteral(QM_CPACK),
                {QStringLiteral("--config"), QStringLiteral(QM_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), m_out.path()},
                QProcessEnvironment::systemEnvironment(), QStringLiteral(QM_BUILD_DIR), 600000);
        QVERIFY2(r.exitCode == 0, qPrintable(r.both()));
        const QString arch = run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}).out.trimmed();
        // Debian names a package file name_version_architecture.deb, so the architecture has to be
        // asked of dpkg first. On amd64 the name ends in "_amd64.deb".
        m_deb = QDir(m_out.path()).filePath(QStringLiteral("quillmark_" QM_VERSION_EXPECTED "_%1.deb").arg(arch));
        QVERIFY2(QFileInfo::exists(m_deb), qPrintable(QDir(m_out.path()).entryList().join(QLatin1Char(' '))));
        const Run list = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_deb});
        QCOMPARE(list.exitCode, 0);
        // The match begins at the blank before "./"; two characters further on is the slash, so
        // the sample line gives "/usr/bin/quillmark". Folders keep their closing slash, and the
        // root entry "./" becomes "/".
        for (const QString &line : list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // "-rwxr-xr-x root/root 123 2026-12-20 09:00 ./usr/bin/quillmark"
            const qsizetype at = line.indexOf(QLatin1String(" ./"));
            if (at >= 0)
                m_contents.append(line.mid(at + 2));
        }
    }

    void packageHoldsTheSuite_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("menu") << "/usr/bin/quillmark";
        QTest::newRow("makedb") << "/usr/bin/makedb";
        // One row for each name in the shared list, so a program added there is demanded here as
        // well.
        for (const QString &p : programFolderPrograms())
            QTest::addRow("program %s", qPrintable(p)) << QStringLiteral("/usr/libexec/quillmark/") + p;
        QTest::newRow("a template") << "/usr/share/quillmark/porder.rpt";
        QTest::newRow("help file") << "/usr/share/quillmark/orders.hlp";
        QTest::newRow("desktop entry") << "/usr/share/applications/" QM_DESKTOP_ID ".desktop";
        QTest::newRow("metainfo") << "/usr/share/metainfo/" QM_DESKTOP_ID ".metainfo.xml";
        QTest::newRow("icon") << "/usr/share/icons/hicolor/scalable/apps/quillmark.svg";
        QTest::newRow("small icon") << "/usr/share/icons/hicolor/16x16/apps/quillmark.png";
        QTest::newRow("man page") << "/usr/share/man/man1/quillmark.1.gz";
        QTest::newRow("copyright") << "/usr/share/doc/quillmark/copyright";
    }
    void packageHoldsTheSuite()
    {
        QFETCH(QString, path);
        QVERIFY2(m_contents.contains(path), qPrintable(path));
    }

    // Nothing outside /usr, nothing of the build (tests, benchmarks, tools).
    void packageHoldsNothingElse()
    {
        // The entry "/" is the package's root folder. The name checks look at the whole path, so a
        // file called "latest.rpt" would fail too, as it contains "test".
        for (const QString &p : m_contents) {
            QVERIFY2(p == QLatin1String("/") || p.startsWith(QLatin1String("/usr/")), qPrintable(p));
            QVERIFY2(!p.contains(QLatin1String("test")) && !p.contains(QLatin1String("bench"))
                         && !p.contains(QLatin1String("iconpng")),
                     qPrintable(p));
        }
    }

    void dependenciesComeFromWhatTheProgramsUse_data()
    {
        QTest::addColumn<QString>("package");
        QTest::newRow("widgets, from the programs' links") << "libqt6widgets6";
        QTest::newRow("printing") << "libqt6printsupport6";
        QTest::newRow("svg, for the icon") << "libqt6svg6";
        QTest::newRow("the engine") << "libsqlite3-0";
        QTest::newRow("the server engine's client") << "libpq5";
    }
    // An entry of Depends is a bare name or a name with a version, such as "libpq5 (>= 10)".
    // Asking for the blank and bracket after the name keeps "libpq5-dev" from passing for
    // "libpq5".
    void dependenciesComeFromWhatTheProgramsUse()
    {
        QFETCH(QString, package);
        const QStringList depends = field("Depends").split(QStringLiteral(", "));
        bool found = false;
        for (const QString &d : depends)
            found = found || d == package || d.startsWith(package + QLatin1String(" ("));
        QVERIFY2(found, qPrintable(depends.join(QStringLiteral(", "))));
    }

    void controlNamesThePackage()
    {
        QCOMPARE(field("Package"), QStringLiteral("quillmark"));
        QCOMPARE(field("Version"), QStringLiteral(QM_VERSION_EXPECTED));
        QVERIFY(!field("Description").isEmpty());
    }

    // A missing lintian fails the test rather than skipping it. Errors are looked for twice, by
    // the exit code that --fail-on sets and by the "E: " that marks an error in the output.
    void lintianFindsNoError()
    {
        const QString lintian = tool("lintian");
        QVERIFY2(!lintian.isEmpty(), "lintian is not installed");
        const Run r = run(lintian, {QStringLiteral("--fail-on"), QStringLiteral("error"), m_deb});
        QVERIFY2(r.exitCode == 0, qPrintable(r.both()));
        QVERIFY2(!r.out.contains(QLatin1String("E: ")), qPrintable(r.out));
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
