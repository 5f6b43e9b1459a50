// The suite as installed: this test runs from a bin folder of its own, and
// lays out the program and data folders an installed suite has around it.
// The working folder is elsewhere and holds only what each case puts there.
#include "fixture.h"
#include "frmmain.h"
#include "keyboard.h"
#include "messagebox.h"
#include "printdialog.h"
#include "printprogram.h"
#include "reportcontrol.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The parent of the folder this test runs from: for /x/bin it is /x.
QString prefix() { return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/..")); }
// The configured folder has to be a relative path. QDir::filePath returns an absolute one
// unchanged, and clearLayout would then delete a folder outside the prefix.
QString programFolder() { return QDir(prefix()).filePath(QStringLiteral(QM_INSTALL_PROGRAMDIR)); }
QString dataFolder() { return QDir(prefix()).filePath(QStringLiteral(QM_INSTALL_DATADIR)); }

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the folders on the way and replaces an existing file. QVERIFY2 leaves only this helper
// when it fails: the failure is recorded, but the calling test runs on.
void writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(f.errorString()));
    f.write(content);
    // Closed before the file is made executable, so the content is written out and the system
    // doesn't refuse to start a file still open for writing.
    f.close();
    if (executable)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A stand-in program: records in its working folder which copy ran and what
// it was given.
void writeStandIn(const QString &folder, const QString &name)
{
    // The script writes to a ".part" file and renames it when done. The tests poll for the final
    // name, so they never read a half-written record.
    writeFile(QDir(folder).filePath(name),
              "#!/bin/sh\n"
              "{ dirname \"$0\"; for a in \"$@\"; do echo \"$a\"; done; } > \"$PWD/started-$(basename \"$0\").part\"\n"
              "mv \"$PWD/started-$(basename \"$0\").part\" \"$PWD/started-$(basename \"$0\")\"\n",
              true);
}

// What the stand-in recorded: the folder it ran from, then its arguments.
QStringList startOf(const QString &workingFolder, const QString &name)
{
    // No record yet gives an empty list, which is what the waiting tests poll on.
    const QByteArray b = bytesOf(QDir(workingFolder).filePath(QStringLiteral("started-") + name));
    QStringList lines = QString::fromLocal8Bit(b).split(QLatin1Char('\n'));
    // Only the piece after the final line end is dropped: a folder and one argument split into
    // three pieces and leave two. An empty last argument is kept, because it has a line of its
    // own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Resolves links and ".." so that two spellings of one place compare equal. The result is empty
// for a path that doesn't exist, so a comparison means something only for existing files.
QString canonical(const QString &p) { return QFileInfo(p).canonicalFilePath(); }

} // namespace

class TestInstalledLayout : public QObject {
    Q_OBJECT

    QList<qm::MessageRequest> m_messages;

    // Returns null for an unknown name, and the callers use the result unchecked, so the names in
    // the rows must match the menu's.
    static QAction *entry(qm::menu::FrmMain &frm, const char *name)
    {
        return frm.findChild<QAction *>(QString::fromLatin1(name));
    }
    static void clearLayout()
    {
        QDir(programFolder()).removeRecursively();
        QDir(dataFolder()).removeRecursively();
    }

private Q_SLOTS:
    void initTestCase() { qm::keys::install(); }
    void init()
    {
        // Cleared before each row as well as after it, since a run that was broken off may have
        // left files behind.
        clearLayout();
        m_messages.clear();
        // Answers every message with OK, so that no dialog waits for a user, and keeps it for the
        // tests to check.
        qm::setMessageAnswerer([this](const qm::MessageRequest &r) {
            m_messages.append(r);
            return QMessageBox::Ok;
        });
    }
    void cleanup()
    {
        // The answerer holds a pointer to this object, so it is taken out again after each row.
        qm::setMessageAnswerer({});
        clearLayout();
    }

    // The menu starts the installed program, in the working folder; a copy in
    // the working folder itself is still the one started.
    void launcherStartsInstalledProgram_data()
    {
        QTest::addColumn<QString>("entryName");
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("copyInWorkingFolder");
        QTest::addColumn<bool>("foreignBesideMenu"); // another package's program of that name in bin/
        QTest::newRow("purchase orders") << "mnuPurchaseOrders"
                                         << "buydesk" << false << false;
        QTest::newRow("purge") << "mnuPurgeOrders"
                               << "purge" << false << false;
        QTest::newRow("price list") << "mnuPrintPriceList"
                                    << "price" << false << false;
        QTest::newRow("working folder's copy wins") << "mnuPurchaseOrders"
                                                    << "buydesk" << true << false;
        QTest::newRow("not another package's purge") << "mnuPurgeOrders"
                                                     << "purge" << false << true;
    }
    void launcherStartsInstalledProgram()
    {
        QFETCH(QString, entryName);
        QFETCH(QString, program);
        QFETCH(bool, copyInWorkingFolder);
        QFETCH(bool, foreignBesideMenu);
        QTemporaryDir work;
        // Declared after the temporary folder and so destroyed before it, while that folder still
        // exists.
        qmtest::InDir cwd(work.path());
        // The installed copy is there in every row, so the rows with a second copy really test
        // which one is preferred.
        writeStandIn(programFolder(), program);
        if (copyInWorkingFolder)
            writeStandIn(work.path(), program);
        const QString foreign = QDir(QCoreApplication::applicationDirPath()).filePath(program);
        if (foreignBesideMenu)
            writeStandIn(QCoreApplication::applicationDirPath(), program);
        // The foreign program lies beside this test's own executable, where clearLayout doesn't
        // reach. The guard removes it even when a failed check leaves the function early.
        const auto removeForeign = qScopeGuard([&] {
            if (foreignBesideMenu)
                QFile::remove(foreign);
        });
        qm::menu::FrmMain frm;
        entry(frm, qPrintable(entryName))->trigger();
        // The program runs as a process of its own, so its record is waited for, up to 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!startOf(work.path(), program).isEmpty(), 5000);
        const QStringList s = startOf(work.path(), program);
        // The recorded folder tells which copy ran. The foreign one in bin would report a third
        // folder and fail in any row.
        QCOMPARE(canonical(s.value(0)), canonical(copyInWorkingFolder ? work.path() : programFolder()));
        QCOMPARE(s.size(), 1); // no arguments
        QCOMPARE(frm.findChild<QLineEdit *>(QStringLiteral("TxtMessage"))->text(), qm::menu::FrmMain::restingText());
        QVERIFY(m_messages.isEmpty());
    }

    // The help viewer is the installed one; the help file the working
    // folder's when it has one, else the installed one: from the menu's
    // help entry and from F1 in any window.
    void helpFileLookUp_data()
    {
        QTest::addColumn<bool>("inWorkingFolder");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("viaF1");
        QTest::newRow("installed only") << false << true << false;
        QTest::newRow("working folder's wins") << true << true << false;
        QTest::newRow("F1, installed only") << false << true << true;
        QTest::newRow("F1, working folder's wins") << true << true << true;
    }
    void helpFileLookUp()
    {
        QFETCH(bool, inWorkingFolder);
        QFETCH(bool, installed);
        QFETCH(bool, viaF1);
        QTemporaryDir work;
        qmtest::InDir cwd(work.path());
        // The viewer exists only in the program folder; just the help file varies between the
        // rows.
        writeStandIn(programFolder(), QStringLiteral("helpview"));
        const QString own = QDir(work.path()).filePath(QStringLiteral("orders.hlp"));
        const QString shipped = QDir(dataFolder()).filePath(QStringLiteral("orders.hlp"));
        if (inWorkingFolder)
            writeFile(own, "<html>ours</html>");
        if (installed)
            writeFile(shipped, "<html>shipped</html>");
        qm::menu::FrmMain frm;
        if (viaF1) {
            frm.show();
            // A key press needs a window that is really on screen, whereas the menu entry can be
            // triggered without showing the window.
            QVERIFY(QTest::qWaitForWindowExposed(&frm));
            QTest::keyClick(&frm, Qt::Key_F1);
        } else {
            entry(frm, "mnuHelpContents")->trigger();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!startOf(work.path(), QStringLiteral("helpview")).isEmpty(), 5000);
        const QStringList s = startOf(work.path(), QStringLiteral("helpview"));
        // One line for the folder plus one for each argument: the help file alone makes 2, with
        // the section 3. Checking the size first also keeps the at() calls below within the list.
        QCOMPARE(s.size(), viaF1 ? 3 : 2); // F1 names the program's section too
        QCOMPARE(canonical(s.at(0)), canonical(programFolder()));
        QCOMPARE(canonical(s.at(1)), canonical(inWorkingFolder ? own : shipped));
    }

    // A print run takes the installed template unless the working folder has
    // its own, and prints with it.
    void printTemplateLookUp_data()
    {
        QTest::addColumn<bool>("inWorkingFolder");
        QTest::addColumn<QString>("title");
        QTest::newRow("installed template") << false << "Price List";
        QTest::newRow("working folder's edited template wins") << true << "Our Own Price List";
    }
    void printTemplateLookUp()
    {
        QFETCH(bool, inWorkingFolder);
        QFETCH(QString, title);
        qmtest::Fixture fx;
        // The fixture's hold on the database is given up before the print dialog works in the same
        // folder.
        fx.db.reset();
        qmtest::InDir cwd(fx.dir.path());
        const QByteArray shipped = bytesOf(QStringLiteral(QM_SOURCE_DIR "/reports/templates/price.rpt"));
        // Makes sure the template was found and has the title in the form the replacement below
        // looks for; otherwise the edited copy would equal the shipped one.
        QVERIFY(shipped.contains("\"Price List\""));
        writeFile(QDir(dataFolder()).filePath(QStringLiteral("price.rpt")), shipped);
        const QString own = QDir(fx.dir.path()).filePath(QStringLiteral("price.rpt"));
        // replace() changes the array in place, so it works on a copy and leaves the shipped bytes
        // alone.
        if (inWorkingFolder)
            writeFile(own, QByteArray(shipped).replace("\"Price List\"", "\"Our Own Price List\""));

        qm::print::PrintDialog d(*qm::print::findPrintProgram(QStringLiteral("price")));
        d.show();
        auto *list = d.findChild<QComboBox *>(QStringLiteral("OutputList"));
        const int file = list->findText(QStringLiteral("File"));
        list->setCurrentIndex(file);
        // setCurrentIndex doesn't emit activated, which Qt sends only for a choice made by the
        // user, so the test sends it itself.
        Q_EMIT list->activated(file);
        QWidget *toFile = d.printToFileDialog();
        QVERIFY(toFile);
        const QString out = QDir(fx.dir.path()).filePath(QStringLiteral("price.txt"));
        toFile->findChild<QComboBox *>(QStringLiteral("OutputFileType"))->setEditText(QStringLiteral("Text Format"));
        toFile->findChild<QLineEdit *>(QStringLiteral("OutputFileName"))->setText(out);
        // The file type and name have to be accepted before the report is printed.
        toFile->findChild<QPushButton *>(QStringLiteral("cmdAcceptSettings"))->click();
        // The checks follow without waiting, so the print run has to be complete when click()
        // returns.
        d.findChild<QPushButton *>(QStringLiteral("Print_Report"))->click();

        // The condition in the message keeps first() from being called on an empty list.
        QVERIFY2(m_messages.isEmpty(), m_messages.isEmpty() ? "" : qPrintable(m_messages.first().text));
        auto *report = d.findChild<qm::report::ReportControl *>(QStringLiteral("Report1"));
        // Checks which file was chosen; the printed text below then shows that its content was
        // really used.
        QCOMPARE(canonical(report->ReportFileName),
                 canonical(inWorkingFolder ? own : QDir(dataFolder()).filePath(QStringLiteral("price.rpt"))));
        const QString printed = QString::fromUtf8(bytesOf(out));
        QVERIFY2(printed.contains(title), qPrintable(printed));
        // "Our Own Price List" also contains "Price List", so the check above would pass with the
        // wrong template. Only this one rules it out.
        if (!inWorkingFolder)
            QVERIFY(!printed.contains(QLatin1String("Our Own")));
    }
};

QTEST_MAIN(TestInstalledLayout)
#include "tst_installed_layout.moc"
