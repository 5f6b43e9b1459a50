// Where the suite finds a program, a template or the help file: the working
// folder first, then beside the running executable, then the folders of an
// installed layout around it; never anywhere else.
#include "locations.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The build supplies these three as macros. They have to be relative to the install prefix, since
// the tests join them after "/opt/qm/" or "usr/".
const QString ProgramDir = QStringLiteral(QM_INSTALL_PROGRAMDIR);
const QString DataDir = QStringLiteral(QM_INSTALL_DATADIR);
const QString BinDir = QStringLiteral(QM_INSTALL_BINDIR);

// Makes the file together with any missing parent folders, then sets its mode outright, so that
// the execute bit depends on the argument alone and not on the umask.
void put(const QString &path, bool executable)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        p |= QFile::ExeOwner;
    QFile::setPermissions(path, p);
}

} // namespace

// The look-up tests each build their own tree below a QTemporaryDir, so nothing installed on the
// machine can answer in place of the files a test has put there.
class TestLocations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutOfAnExecutableFolder_data()
    {
        QTest::addColumn<QString>("executableFolder"); // below the prefix /opt/qm
        QTest::addColumn<bool>("installed");
        QTest::newRow("bin") << BinDir << true;
        QTest::newRow("program folder") << ProgramDir << true;
        QTest::newRow("bin with trailing separator") << BinDir + QLatin1Char('/') << true;
        QTest::newRow("source tree run folder") << QStringLiteral("run") << false;
        // Together with the row below, this keeps the match to whole folder names: neither a name
        // with the right ending nor the bare parent of a program folder counts as installed.
        QTest::newRow("a folder merely ending in bin") << QStringLiteral("cabin") << false;
        QTest::newRow("libexec without the suite's folder") << QStringLiteral("libexec") << false;
    }
    // The test creates nothing at /opt/qm, so the layout has to come from the text of the path. An
    // unknown folder must give two empty strings, not a guess at a prefix.
    void layoutOfAnExecutableFolder()
    {
        QFETCH(QString, executableFolder);
        QFETCH(bool, installed);
        const auto layout = qm::install::layoutOf(QStringLiteral("/opt/qm/") + executableFolder);
        QCOMPARE(layout.programs, installed ? QStringLiteral("/opt/qm/") + ProgramDir : QString());
        QCOMPARE(layout.data, installed ? QStringLiteral("/opt/qm/") + DataDir : QString());
    }

    // Where the program is, and where the launcher takes it from.
    void programIsFoundInOrder_data()
    {
        QTest::addColumn<QStringList>("present");   // work, bin, programs: where an executable copy is
        QTest::addColumn<QString>("nonExecutable"); // where a plain file of that name is
        QTest::addColumn<QString>("expected");
        QTest::newRow("working folder only") << QStringList{QStringLiteral("work")} << QString() << QStringLiteral("work");
        QTest::newRow("beside the menu only") << QStringList{QStringLiteral("bin")} << QString() << QStringLiteral("bin");
        QTest::newRow("installed program folder only")
            << QStringList{QStringLiteral("programs")} << QString() << QStringLiteral("programs");
        QTest::newRow("working folder wins")
            << QStringList{QStringLiteral("work"), QStringLiteral("bin"), QStringLiteral("programs")} << QString()
            << QStringLiteral("work");
        // Another package's program of the same short name in the shared bin
        // folder is not the suite's.
        QTest::newRow("program folder before the menu's own folder")
            << QStringList{QStringLiteral("bin"), QStringLiteral("programs")} << QString() << QStringLiteral("programs");
        // The file in the working folder has no execute bit and must not end the search: the
        // executable copy in the program folder is the one returned.
        QTest::newRow("a plain file is no program")
            << QStringList{QStringLiteral("programs")} << QStringLiteral("work") << QStringLiteral("programs");
        // With no copy anywhere the result is not empty; it is the path the program would have in
        // the working folder.
        QTest::newRow("nowhere: the working folder's name") << QStringList{} << QString() << QStringLiteral("work");
    }
    void programIsFoundInOrder()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, nonExecutable);
        QFETCH(QString, expected);
        QTemporaryDir root;
        const QDir r(root.path());
        // Maps the short names used in the rows to real paths. "usr" plays the install prefix, so
        // the bin and program folders stand to each other as in an installed layout.
        const QHash<QString, QString> folder{{QStringLiteral("work"), r.filePath(QStringLiteral("work"))},
                                             {QStringLiteral("bin"), r.filePath(QStringLiteral("usr/") + BinDir)},
                                             {QStringLiteral("programs"), r.filePath(QStringLiteral("usr/") + ProgramDir)}};
        // All three folders exist in every row, so only the presence and the mode of the file
        // decide the result.
        for (const QString &f : folder)
            QDir().mkpath(f);
        for (const QString &p : present)
            put(QDir(folder[p]).filePath(QStringLiteral("buydesk")), true);
        if (!nonExecutable.isEmpty())
            put(QDir(folder[nonExecutable]).filePath(QStringLiteral("buydesk")), false);
        // Only the working folder and the bin folder are passed in. The program folder is not, so
        // findProgram must work it out from the layout around bin.
        QCOMPARE(qm::install::findProgram(QStringLiteral("buydesk"), folder[QStringLiteral("work")], folder[QStringLiteral("bin")]),
                 QDir(folder[expected]).filePath(QStringLiteral("buydesk")));
    }

    // A name that is a path is the working folder's, never looked up elsewhere.
    void pathLikeNameIsNotSearched_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("relative path") << QStringLiteral("../bin/buydesk");
        QTest::newRow("parent") << QStringLiteral("..");
    }
    // The one program lies in the bin folder and the working folder stays empty, so a search would
    // have something to find. The expected path is a plain join: QDir::filePath leaves the ".." in
    // place.
    void pathLikeNameIsNotSearched()
    {
        QFETCH(QString, name);
        QTemporaryDir root;
        const QDir r(root.path());
        const QString work = r.filePath(QStringLiteral("work"));
        const QString bin = r.filePath(QStringLiteral("usr/") + BinDir);
        QDir().mkpath(work);
        put(QDir(bin).filePath(QStringLiteral("buydesk")), true);
        QCOMPARE(qm::install::findProgram(name, work, bin), QDir(work).filePath(name));
    }

    void dataFileLookUp_data()
    {
        QTest::addColumn<bool>("inWorkingFolder");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("installed only") << false << true << QStringLiteral("data");
        QTest::newRow("working folder's own wins") << true << true << QStringLiteral("work");
        QTest::newRow("working folder only") << true << false << QStringLiteral("work");
        QTest::newRow("neither: named in the working folder") << false << false << QStringLiteral("work");
    }
    // The look-up starts from the program folder and must get from there to the data folder of the
    // same prefix. The file is plain, so no execute bit may be asked for here.
    void dataFileLookUp()
    {
        QFETCH(bool, inWorkingFolder);
        QFETCH(bool, installed);
        QFETCH(QString, expected);
        QTemporaryDir root;
        const QDir r(root.path());
        const QString work = r.filePath(QStringLiteral("work"));
        const QString data = r.filePath(QStringLiteral("usr/") + DataDir);
        const QString programs = r.filePath(QStringLiteral("usr/") + ProgramDir);
        QDir().mkpath(work);
        // The data folder is not made here; put() makes it only for the rows with an installed
        // file. In the others the look-up meets a folder that does not exist.
        QDir().mkpath(programs);
        if (inWorkingFolder)
            put(QDir(work).filePath(QStringLiteral("price.rpt")), false);
        if (installed)
            put(QDir(data).filePath(QStringLiteral("price.rpt")), false);
        // A print program runs from the program folder.
        QCOMPARE(qm::install::findDataFile(QStringLiteral("price.rpt"), work, programs),
                 QDir(expected == QLatin1String("data") ? data : work).filePath(QStringLiteral("price.rpt")));
    }

    // Points XDG_DATA_HOME at a temporary folder for the one call. The old value is written back
    // before QCOMPARE, because a failing QCOMPARE returns at once and would skip anything after
    // it.
    void userDataFolderFollowsTheDesktopsDataLocation()
    {
        QTemporaryDir home;
        const QByteArray old = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        const QString folder = qm::install::userDataFolder();
        qputenv("XDG_DATA_HOME", old);
        QCOMPARE(folder, QDir(home.path()).filePath(QStringLiteral("quillmark")));
    }
};

// The guiless main creates a QCoreApplication only, so the test runs without a display.
QTEST_GUILESS_MAIN(TestLocations)
#include "tst_locations.moc"
