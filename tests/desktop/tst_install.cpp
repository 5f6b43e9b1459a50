// cmake --install into a temporary DESTDIR: every file where the file-system
// hierarchy expects it, the desktop entry and AppStream metadata valid for
// their validators, and the installed programs running from there.
#include "installtest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace installtest;

// Runs the real install step once, into a temporary folder, and then examines the result.
// initTestCase fills m_dest and sets m_usr; the tests after it read the tree through installed()
// and don't change it, so they don't depend on one another. Checks on files and their content come
// first, then the installed programs are started from that tree. If the install fails, Qt Test
// runs none of the tests.
class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir m_dest;
    // Empty until initTestCase has installed successfully.
    QString m_usr; // the installed prefix inside DESTDIR

    // Maps a path below the prefix to the temporary tree: "bin/makedb" becomes
    // DESTDIR/usr/bin/makedb.
    QString installed(const QString &relative) const { return QDir(m_usr).filePath(relative); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dest.isValid());
        // A copy of this process's environment with one variable added, so the install step still
        // finds its tools.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), m_dest.path());
        // DESTDIR is put in front of the prefix, so the files land in the temporary folder's usr
        // and the system's own /usr is left alone.
        const Run r = run(
            QStringLiteral(QM_CMAKE),
            {QStringLiteral("--install"), QStringLiteral(QM_BUILD_DIR), QStringLiteral("--prefix"), QStringLiteral("/usr")}, env);
        QVERIFY2(r.exitCode == 0, qPrintable(r.both()));
        m_usr = QDir(m_dest.path()).filePath(QStringLiteral("usr"));
    }

    void fileIsInItsPlace_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        QTest::newRow("menu") << "bin/quillmark" << true;
        QTest::newRow("makedb") << "bin/makedb" << true;
        for (const QString &p : programFolderPrograms())
            QTest::addRow("program %s", qPrintable(p)) << QStringLiteral("libexec/quillmark/") + p << true;
        // The rows come from the source folder, so a template added there is expected in the
        // install without a change here.
        const QStringList shipped =
            QDir(QStringLiteral(QM_SOURCE_DIR "/reports/templates")).entryList({QStringLiteral("*.rpt")}, QDir::Files);
        // An empty listing would add no template rows, and the test would pass without having
        // looked at one.
        QVERIFY(!shipped.isEmpty());
        for (const QString &t : shipped)
            QTest::addRow("template %s", qPrintable(t)) << QStringLiteral("share/quillmark/") + t << false;
        QTest::newRow("help file") << "share/quillmark/orders.hlp" << false;
        QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/quillmark.svg" << false;
        QTest::newRow("desktop entry") << "share/applications/" QM_DESKTOP_ID ".desktop" << false;
        QTest::newRow("metainfo") << "share/metainfo/" QM_DESKTOP_ID ".metainfo.xml" << false;
        QTest::newRow("menu man page") << "share/man/man1/quillmark.1.gz" << false;
        QTest::newRow("makedb man page") << "share/man/man1/makedb.1.gz" << false;
        QTest::newRow("copyright") << "share/doc/quillmark/copyright" << false;
        QTest::newRow("changelog") << "share/doc/quillmark/changelog.gz" << false;
    }
    void fileIsInItsPlace()
    {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        const QFileInfo fi(installed(path));
        QVERIFY2(fi.isFile(), qPrintable(path));
        // Compared in both directions: a program must be executable, and a data file must not be.
        QCOMPARE(fi.isExecutable(), executable);
    }

    // Short names such as purge or price would clash on the shared path.
    void onlyTheMenuAndMakedbOnThePath()
    {
        // The whole sorted listing is compared, so an additional program in bin fails as surely as
        // a missing one.
        QCOMPARE(QDir(installed(QStringLiteral("bin"))).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("makedb"), QStringLiteral("quillmark")}));
        QVERIFY(!QFileInfo::exists(installed(QStringLiteral("bin/helpview"))));
    }

    void iconIsThereInEverySize_data()
    {
        QTest::addColumn<int>("size");
        for (int s : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%d", s) << s;
    }
    void iconIsThereInEverySize()
    {
        QFETCH(int, size);
        // The size is used twice, so 16 looks in 16x16. A missing or unreadable file gives a null
        // image, whose size fails the next comparison.
        const QImage png(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/quillmark.png").arg(size)));
        QCOMPARE(png.size(), QSize(size, size));
        QVERIFY(png.hasAlphaChannel());
        // Drawn, not blank: the tile's corner is clear and its middle is not.
        QVERIFY(qAlpha(png.pixel(0, 0)) < 64);
        QCOMPARE(qAlpha(png.pixel(size / 2, size / 2)), 255);
    }

    void desktopEntryIsValid()
    {
        const QString validate = tool("desktop-file-validate");
        // A missing validator fails the test instead of skipping it, so the entry can't go
        // unchecked unnoticed.
        QVERIFY2(!validate.isEmpty(), "desktop-file-validate (desktop-file-utils) is not installed");
        const QString entry = installed(QStringLiteral("share/applications/" QM_DESKTOP_ID ".desktop"));
        const Run r = run(validate, {entry});
        // Any output counts as a failure too, since the validator can print warnings or hints and
        // still exit with 0.
        QVERIFY2(r.exitCode == 0 && r.both().trimmed().isEmpty(), qPrintable(r.both()));
        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Split into lines so that each check needs a complete line: an Exec line with one more
        // argument would not match.
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        QVERIFY(lines.contains(QStringLiteral("Categories=Office;Finance;")));
        QVERIFY(lines.contains(QStringLiteral("Icon=quillmark")));
        // Started from the desktop, the menu works in the per-user folder.
        QVERIFY(lines.contains(QStringLiteral("Exec=quillmark --user-data")));
    }

    void metainfoIsValid()
    {
        const QString appstream = tool("appstreamcli");
        QVERIFY2(!appstream.isEmpty(), "appstreamcli (appstream) is not installed");
        // With --no-net the validator stays off the network, so the result doesn't depend on a
        // connection.
        const Run r = run(appstream, {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                      installed(QStringLiteral("share/metainfo/" QM_DESKTOP_ID ".metainfo.xml"))});
        QVERIFY2(r.exitCode == 0, qPrintable(r.both()));
        QFile f(installed(QStringLiteral("share/metainfo/" QM_DESKTOP_ID ".metainfo.xml")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The closing quote belongs to the search text. Without it, an expected 1.2 would also be
        // found in 1.2.1.
        QVERIFY(f.readAll().contains("<release version=\"" QM_VERSION_EXPECTED "\""));
    }

    void manPagesAreCompressedTroff_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("heading");
        QTest::newRow("quillmark") << "quillmark.1.gz"
                                   << ".TH QUILLMARK 1";
        QTest::newRow("makedb") << "makedb.1.gz"
                                << ".TH MAKEDB 1";
    }
    void manPagesAreCompressedTroff()
    {
        QFETCH(QString, page);
        QFETCH(QString, heading);
        // Unpacks to standard output and leaves the installed file as it is. A page that isn't
        // gzip data makes gzip exit with an error.
        const Run r = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), installed(QStringLiteral("share/man/man1/") + page)});
        QCOMPARE(r.exitCode, 0);
        // The heading must be the very start of the page. On failure only the first 80 characters
        // are shown.
        QVERIFY2(r.out.startsWith(heading), qPrintable(r.out.left(80)));
    }

    // The installed programs run from the install tree and know the version.
    void installedProgramTellsVersion_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("quillmark") << "bin/quillmark";
        QTest::newRow("makedb") << "bin/makedb";
        QTest::newRow("buydesk") << "libexec/quillmark/buydesk";
    }
    void installedProgramTellsVersion()
    {
        QFETCH(QString, path);
        const Run r = run(installed(path), {QStringLiteral("--version")});
        QCOMPARE(r.exitCode, 0);
        // The complete output is compared, line end included, and the name comes from the path:
        // "libexec/quillmark/buydesk" has to answer as "buydesk".
        QCOMPARE(r.out, QStringLiteral("%1 (Quillmark) " QM_VERSION_EXPECTED "\n").arg(QFileInfo(path).fileName()));
    }

    void installedMakedbMakesTheDemo()
    {
        QTemporaryDir work;
        // Runs in an empty folder of its own, because the database is expected in the working
        // folder and not in the install tree.
        const Run r = run(installed(QStringLiteral("bin/makedb")), {QStringLiteral("--demo")},
                          QProcessEnvironment::systemEnvironment(), work.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.both()));
        // The size is 0 for a file that doesn't exist, so this catches a missing database as well
        // as an empty one.
        QVERIFY(QFileInfo(QDir(work.path()).filePath(QStringLiteral("orders.mdb"))).size() > 0);
    }
};

// No display is needed: this process only reads files and starts programs, and QImage works
// without a GUI application.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
