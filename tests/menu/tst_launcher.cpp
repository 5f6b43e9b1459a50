// The main menu window: its menus, the launcher with stand-in programs that
// record how they were started, Compact Files and Quillmark Help.
#include "busycursor.h"
#include "compaction.h"
#include "fixture.h"
#include "frmmain.h"
#include "menutest.h"
#include "messagebox.h"
#include "twips.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The text the status line returns to after an entry is carried out. It equals the window title
// for the file database, but the title can grow a server name while this text stays the same.
const QString Rest = QStringLiteral("Quillmark Main Menu");

// A stand-in for a program of the suite: records its working directory and
// its arguments in "started-<name>-<pid>", written whole in one rename.
void writeStandIn(const QString &dir, const QString &name, int secondsBeforeDone = 0)
{
    // The script finds its folder from its own path, not from the working directory, so the record
    // lands beside it even if it was started elsewhere. Line one is the physical working
    // directory, line two the argument count, then one argument a line. The process number in the
    // name keeps two copies of one program apart, and the rename keeps a test from reading a
    // half-written record.
    QByteArray script = "#!/bin/sh\n"
                        "here=\"$(dirname \"$0\")\"\n"
                        "out=\"$here/started-$(basename \"$0\")-$$\"\n"
                        "{ pwd -P; echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"$out.part\"\n"
                        "mv \"$out.part\" \"$out\"\n";
    // The second file appears after the delay and shows that the program lived long enough to
    // finish its work.
    if (secondsBeforeDone > 0)
        script += "sleep " + QByteArray::number(secondsBeforeDone) + "\ntouch \"$here/done-$(basename \"$0\")-$$\"\n";
    const QString path = QDir(dir).filePath(name);
    menutest::writeFile(path, script);
    // The owner's execute right is needed, or the launcher could not start the script and it would
    // look like a missing program.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

struct Start {
    QString workingDirectory;
    QStringList arguments;
};

QList<Start> startsOf(const QString &dir, const QString &name)
{
    QList<Start> starts;
    const QStringList files = QDir(dir).entryList({QStringLiteral("started-%1-*").arg(name)}, QDir::Files);
    for (const QString &f : files) {
        if (f.endsWith(QLatin1String(".part")))
            continue;
        // The text ends in a newline, so the split leaves an empty last item. A start without
        // arguments gives the folder, "0" and "".
        QStringList lines = QString::fromLocal8Bit(menutest::bytesOf(QDir(dir).filePath(f))).split(QLatin1Char('\n'));
        Start s;
        s.workingDirectory = lines.value(0);
        const int argc = lines.value(1).toInt();
        // Taking exactly the recorded count drops that empty last item: with a count of 0 the list
        // is empty, where taking the rest of the lines would report one empty argument.
        s.arguments = lines.mid(2, argc);
        starts.append(s);
    }
    return starts;
}

// Counts the finished records of whatever program wrote them, so a test can tell that nothing else
// was started alongside the expected one.
int allStarts(const QString &dir)
{
    int n = 0;
    for (const QString &f : QDir(dir).entryList({QStringLiteral("started-*")}, QDir::Files))
        n += f.endsWith(QLatin1String(".part")) ? 0 : 1;
    return n;
}

QString canonical(const QString &dir) { return QFileInfo(dir).canonicalFilePath(); }

// A caption as shown: the mnemonic marker only underlines its letter.
QString shown(const QString &caption) { return QString(caption).remove(u'&'); }

// The letter a caption marks for Alt, lower case; none when unmarked.
QChar mnemonicOf(const QString &caption)
{
    // "&Vendors" gives 'v' and "E&xit" gives 'x'. Lower case makes letters that differ only in
    // case count as the same key. A marker at the very end has no letter after it and gives a null
    // character.
    const qsizetype i = caption.indexOf(u'&');
    return i >= 0 && i + 1 < caption.size() ? caption.at(i + 1).toLower() : QChar();
}

} // namespace

class TestLauncher : public QObject {
    Q_OBJECT

    QList<qm::MessageRequest> m_messages;

    // Everything the status line showed while an entry was carried out.
    struct StatusWatch {
        // The texts in the order they appeared. Setting the text already shown sends no signal, so
        // a repeat of the same text is not listed.
        QStringList shown;
        QMetaObject::Connection c;
        explicit StatusWatch(QLineEdit *line)
        {
            // The handler writes into this object, so the connection has to end with it. The tests
            // declare the watch after the window, which means it is destroyed first, while the
            // line still exists.
            c = QObject::connect(line, &QLineEdit::textChanged, line, [this](const QString &t) { shown.append(t); });
        }
        ~StatusWatch() { QObject::disconnect(c); }
    };

    // Looks an entry up by object name, not by caption, so captions can change their marked letter
    // freely. An unknown name is printed before the null is returned, which explains the failure
    // that follows.
    static QAction *entry(qm::menu::FrmMain &frm, const QString &name)
    {
        auto *a = frm.findChild<QAction *>(name);
        if (!a)
            qWarning("no menu entry %s", qPrintable(name));
        return a;
    }
    static QLineEdit *status(qm::menu::FrmMain &frm) { return frm.findChild<QLineEdit *>(QStringLiteral("TxtMessage")); }

    // The entries that start a program of the suite.
    static void programEntries()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QString>("program");
        auto row = [](const char *name, const char *text, const char *statusText, const char *program) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text) << QString::fromLatin1(statusText)
                                << QString::fromLatin1(program);
        };
        // The columns are the entry's object name, its caption without the marker, the status text
        // while loading and the file name of the program.
        row("mnuCompany", "Company", "Loading Company Master...", "firmdesk");
        row("mnuCustomers", "Customers", "Loading Customers...", "clientdesk");
        row("mnuVendors", "Vendors", "Loading Vendors...", "supplierdesk");
        row("mnuCategory", "Category", "Loading Category Master...", "groupdesk");
        row("mnuInventory", "Inventory", "Loading Inventory Items...", "stockdesk");
        row("mnuImport", "Import...", "Loading Import Program...", "importdesk");
        row("mnuExport", "Export...", "Loading Export Program...", "exportdesk");
        row("mnuPurchaseOrders", "Purchase Orders", "Loading Purchase Orders...", "buydesk");
        row("mnuSalesOrders", "Sales Orders", "Loading Sales Orders...", "salesdesk");
        row("mnuUpdateInventory", "Update Inventory", "Loading Inventory Update Program...", "restock");
        row("mnuPrintRFQ", "Print Request for Quotes", "Loading Request for Quote Print Program...", "bidsheet");
        row("mnuPrintPO", "Print Purchase Orders", "Loading Purchase Order Print Program...", "buysheet");
        row("mnuPrintQuotes", "Print Customer Quotes", "Loading Customer Quote Print Program...", "offersheet");
        row("mnuPrintInvoices", "Print Customer Invoices", "Loading Customer Invoice Print Program...", "billsheet");
        row("mnuPrintPriceList", "Print Price List", "Loading Price List Print Program...", "price");
        row("mnuPrintInventory", "Print Inventory Analysis", "Loading Inventory Analysis Print Program...", "invent");
        row("mnuPrintPOSummary", "Print Purchase Order Summary", "Loading Purchase Order Summary Print Program...", "buyrollup");
        row("mnuPrintSalesSummary", "Print Sales Order Summary", "Loading Sales Order Summary Print Program...", "salesrollup");
        row("mnuPurgeOrders", "Purge Order Files", "Loading Purge Program...", "purge");
    }

private Q_SLOTS:
    void init()
    {
        m_messages.clear();
        // Messages are recorded and answered with Ok at once. A real message box would wait for a
        // user and hang the run, and the tests could not check that none was asked for.
        qm::setMessageAnswerer([this](const qm::MessageRequest &r) {
            m_messages.append(r);
            return QMessageBox::Ok;
        });
    }
    // The answerer refers to this object, so it is taken away after each test.
    void cleanup() { qm::setMessageAnswerer({}); }

    void windowAtRest()
    {
        qm::menu::FrmMain frm;
        QCOMPARE(frm.windowTitle(), QStringLiteral("Quillmark Main Menu"));
        QVERIFY(!frm.windowIcon().isNull());
        auto *picture = frm.findChild<QLabel *>(QStringLiteral("Picture1"));
        QVERIFY(picture);
        // Positions are given in twips and go through the same conversion helper, so the test does
        // not depend on worked-out pixel values.
        QCOMPARE(picture->geometry(), qm::twipsRect(1800, 720, 3345, 1335));
        QVERIFY(!picture->pixmap().isNull());
        QLineEdit *line = status(frm);
        QVERIFY(line);
        QCOMPARE(line->text(), Rest);
        // The alignment also holds a vertical part, which is masked out because just the centring
        // across matters here.
        QCOMPARE(line->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(line->geometry(), qm::twipsRect(150, 4080, 6705, 360));
        // The status line lies inside the client area, not below the window's edge.
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        QVERIFY(frm.centralWidget()->rect().contains(line->geometry()));
    }

    // Which database the suite is on: the file by default, the server
    // database a connection file names, and a refused file said so.
    void titleNamesTheDatabase_data()
    {
        QTest::addColumn<QByteArray>("connectionFile"); // empty: none
        QTest::addColumn<QString>("title");
        QTest::newRow("the file") << QByteArray() << "Quillmark Main Menu";
        // A comment line may come before the settings, and the title takes the database and host
        // from them.
        QTest::newRow("a server") << QByteArray("# shop\nhost=db.example dbname=orders user=clerk\n")
                                  << "Quillmark Main Menu - server database 'orders' on db.example";
        // A host that is a path names a local socket folder, so the title says "this machine"
        // instead of showing the path.
        QTest::newRow("a local server") << QByteArray("host=/run/postgresql dbname=shop")
                                        << "Quillmark Main Menu - server database 'shop' on this machine";
        // This line carries a password and no host. The title then names the refused file rather
        // than a database, so the user does not take the suite to be on the local file.
        QTest::newRow("a refused file") << QByteArray("dbname=orders password=x")
                                        << "Quillmark Main Menu - server database: orders.conn is refused";
    }
    void titleNamesTheDatabase()
    {
        QFETCH(QByteArray, connectionFile);
        QFETCH(QString, title);
        QTemporaryDir dir;
        qmtest::InDir cwd(dir.path());
        if (!connectionFile.isEmpty()) {
            QFile f(dir.filePath(QStringLiteral("orders.conn")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file object ends with this block, which flushes and closes it. The window built
            // next therefore reads the whole text.
            f.write(connectionFile);
        }
        qm::menu::FrmMain frm;
        QCOMPARE(frm.windowTitle(), title);
        // The server name goes into the title alone; the status line keeps its resting text in
        // each of these cases.
        QCOMPARE(status(frm)->text(), Rest);
    }

    void menuBarHoldsEveryEntryInOrder()
    {
        qm::menu::FrmMain frm;
        // Both the titles and the entries are compared in order, so a moved, added or dropped
        // entry fails here and this list must be changed along with the menus.
        const QList<QPair<QString, QStringList>> expected = {
            {QStringLiteral("File Maintenance"),
             {QStringLiteral("Company"), QStringLiteral("Customers"), QStringLiteral("Vendors"), QStringLiteral("Category"),
              QStringLiteral("Inventory"), QStringLiteral("Import..."), QStringLiteral("Export..."),
              QStringLiteral("Back Up Database..."), QStringLiteral("Restore Database..."), QStringLiteral("Exit")}},
            {QStringLiteral("Order Entry"), {QStringLiteral("Purchase Orders"), QStringLiteral("Sales Orders")}},
            {QStringLiteral("Processing"), {QStringLiteral("Update Inventory")}},
            {QStringLiteral("Report"),
             {QStringLiteral("Print Request for Quotes"), QStringLiteral("Print Purchase Orders"),
              QStringLiteral("Print Customer Quotes"), QStringLiteral("Print Customer Invoices"),
              QStringLiteral("Print Price List"), QStringLiteral("Print Inventory Analysis"),
              QStringLiteral("Print Purchase Order Summary"), QStringLiteral("Print Sales Order Summary")}},
            {QStringLiteral("Purge"), {QStringLiteral("Purge Order Files"), QStringLiteral("Compact Files")}},
            {QStringLiteral("Help"), {QStringLiteral("Quillmark Help")}},
        };
        const QList<QAction *> menus = frm.menuBar()->actions();
        QCOMPARE(menus.size(), expected.size());
        for (int i = 0; i < menus.size(); ++i) {
            QCOMPARE(shown(menus[i]->text()), expected[i].first);
            // A title without a menu would make the next loop follow a null pointer, so this has
            // to come first.
            QVERIFY(menus[i]->menu());
            QStringList texts;
            for (QAction *a : menus[i]->menu()->actions()) {
                QVERIFY2(!a->isSeparator(), "the menus have no separators");
                // Exit alone has a key of its own, the desktop's Ctrl+Q.
                if (a->objectName() == QStringLiteral("mnuExit"))
                    QCOMPARE(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
                else
                    QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->text()));
                texts.append(shown(a->text()));
            }
            QCOMPARE(texts, expected[i].second);
        }
    }

    void entryStartsItsProgram_data() { programEntries(); }
    void entryStartsItsProgram()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, statusText);
        QFETCH(QString, program);
        QTemporaryDir dir;
        qmtest::InDir cwd(dir.path());
        for (const char *p : {"firmdesk",  "clientdesk",  "supplierdesk", "groupdesk",  "stockdesk",  "buydesk",   "salesdesk",
                              "restock",   "bidsheet",    "buysheet",     "offersheet", "billsheet",  "price",     "invent",
                              "buyrollup", "salesrollup", "purge",        "helpview",   "importdesk", "exportdesk"})
            writeStandIn(dir.path(), QString::fromLatin1(p));
        qm::menu::FrmMain frm;
        QAction *a = entry(frm, name);
        QVERIFY(a);
        QCOMPARE(shown(a->text()), text);

        // Watching begins after the window is built, so its first resting text is not in the list.
        StatusWatch watch(status(frm));
        a->trigger();

        // This is checked with no waiting after the trigger, so the loading text and the return to
        // rest must both happen before the trigger returns. The menu does not wait for the program
        // to finish.
        QCOMPARE(watch.shown, QStringList({statusText, Rest}));
        QVERIFY(!qm::cursor::isBusy());
        // The program runs on its own, and its record may take a moment to appear.
        QTRY_COMPARE_WITH_TIMEOUT(startsOf(dir.path(), program).size(), 1, 5000);
        const Start s = startsOf(dir.path(), program).first();
        QCOMPARE(s.workingDirectory, canonical(dir.path()));
        QCOMPARE(s.arguments, QStringList());
        // A second, unwanted start would also need time to leave its record, so the count is taken
        // after a short wait.
        QTest::qWait(100);
        QCOMPARE(allStarts(dir.path()), 1); // that program and no other
        QVERIFY(m_messages.isEmpty());
    }

    void missingProgramLeavesMenuAtRest_data() { programEntries(); }
    void missingProgramLeavesMenuAtRest()
    {
        QFETCH(QString, name);
        QFETCH(QString, statusText);
        QTemporaryDir dir;
        qmtest::InDir cwd(dir.path());
        qm::menu::FrmMain frm;
        StatusWatch watch(status(frm));
        entry(frm, name)->trigger();
        // The texts are the same as for a program that is present. A failed start is neither shown
        // in the status line nor told in a message.
        QCOMPARE(watch.shown, QStringList({statusText, Rest}));
        QCOMPARE(status(frm)->text(), Rest);
        QVERIFY(!qm::cursor::isBusy());
        QVERIFY(m_messages.isEmpty());
    }

    void programIsNotLookedForOutsideWorkingDirectory()
    {
        // A program of the same name elsewhere on the search path is not the suite's.
        QTemporaryDir dir, elsewhere;
        writeStandIn(elsewhere.path(), QStringLiteral("buydesk"));
        const QByteArray oldPath = qgetenv("PATH");
        // The other folder goes first on the search path, so a lookup by bare name would find its
        // copy before any other.
        qputenv("PATH", QFile::encodeName(elsewhere.path()) + ':' + oldPath);
        {
            qmtest::InDir cwd(dir.path());
            qm::menu::FrmMain frm;
            entry(frm, QStringLiteral("mnuPurchaseOrders"))->trigger();
            // There is nothing to wait for when no start is expected, so a fixed time is allowed
            // in which a wrong start could leave its record.
            QTest::qWait(300);
        }
        // The path is put back before the check, because a failing check returns from the function
        // at once and would leave the changed path to the tests that follow.
        qputenv("PATH", oldPath);
        QCOMPARE(startsOf(elsewhere.path(), QStringLiteral("buydesk")).size(), 0);
    }

    void sameEntryTwiceStartsTwoCopies()
    {
        QTemporaryDir dir;
        qmtest::InDir cwd(dir.path());
        writeStandIn(dir.path(), QStringLiteral("buydesk"));
        qm::menu::FrmMain frm;
        entry(frm, QStringLiteral("mnuPurchaseOrders"))->trigger();
        entry(frm, QStringLiteral("mnuPurchaseOrders"))->trigger();
        // Each copy writes under its own process number, so two starts give two files and neither
        // overwrites the other.
        QTRY_COMPARE_WITH_TIMEOUT(startsOf(dir.path(), QStringLiteral("buydesk")).size(), 2, 5000);
    }

    void exitLeavesStartedProgramsRunning()
    {
        QTemporaryDir dir;
        qmtest::InDir cwd(dir.path());
        // The second of delay keeps the program at work while the menu exits and is deleted.
        writeStandIn(dir.path(), QStringLiteral("stockdesk"), 1);
        {
            // The window is made on the heap so that it can be destroyed at a chosen point, while
            // the started program is still busy.
            auto *frm = new qm::menu::FrmMain;
            frm->show();
            entry(*frm, QStringLiteral("mnuInventory"))->trigger();
            // The start has to be on record before Exit is chosen; otherwise the test would not
            // show that a program already running survives.
            QTRY_COMPARE_WITH_TIMEOUT(startsOf(dir.path(), QStringLiteral("stockdesk")).size(), 1, 5000);
            entry(*frm, QStringLiteral("mnuExit"))->trigger();
            QVERIFY(!frm->isVisible());
            // Deleting the window also destroys whatever it owns. A process object among its
            // children would end the program here, and its done file would not appear.
            delete frm;
        }
        // The program started before Exit finishes its own work afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(dir.path()).entryList({QStringLiteral("done-stockdesk-*")}, QDir::Files).size(), 1, 5000);
    }

    void helpStartsViewerWithHelpFileName_data()
    {
        QTest::addColumn<bool>("helpFilePresent");
        QTest::newRow("help file present") << true;
        QTest::newRow("help file missing") << false; // the viewer itself says so
    }
    void helpStartsViewerWithHelpFileName()
    {
        QFETCH(bool, helpFilePresent);
        QTemporaryDir dir;
        qmtest::InDir cwd(dir.path());
        writeStandIn(dir.path(), QStringLiteral("helpview"));
        if (helpFilePresent)
            menutest::writeFile(QDir(dir.path()).filePath(QStringLiteral("orders.hlp")), "<html><body>help</body></html>");
        qm::menu::FrmMain frm;
        QAction *help = entry(frm, QStringLiteral("mnuHelpContents"));
        QVERIFY(help);
        QCOMPARE(shown(help->text()), QStringLiteral("Quillmark Help"));
        StatusWatch watch(status(frm));
        help->trigger();

        QCOMPARE(watch.shown, QStringList({QStringLiteral("Loading Help..."), Rest}));
        QTRY_COMPARE_WITH_TIMEOUT(startsOf(dir.path(), QStringLiteral("helpview")).size(), 1, 5000);
        const Start s = startsOf(dir.path(), QStringLiteral("helpview")).first();
        QCOMPARE(s.workingDirectory, canonical(dir.path()));
        // The viewer gets the full path in both rows. The menu passes the name on even when the
        // file is missing, and leaves it to the viewer to explain.
        QCOMPARE(s.arguments, QStringList({QDir(QDir::currentPath()).filePath(QStringLiteral("orders.hlp"))}));
        QVERIFY(QFileInfo(s.arguments.first()).isAbsolute());
        QVERIFY(m_messages.isEmpty());
    }

    void helpWithoutViewerLeavesMenuAtRest()
    {
        QTemporaryDir dir;
        qmtest::InDir cwd(dir.path());
        // The help file is present so that the viewer is the one thing lacking in this case.
        menutest::writeFile(QDir(dir.path()).filePath(QStringLiteral("orders.hlp")), "<html></html>");
        qm::menu::FrmMain frm;
        StatusWatch watch(status(frm));
        entry(frm, QStringLiteral("mnuHelpContents"))->trigger();
        QCOMPARE(watch.shown, QStringList({QStringLiteral("Loading Help..."), Rest}));
        QVERIFY(!qm::cursor::isBusy());
        QVERIFY(m_messages.isEmpty());
    }

    // Every title and entry marks a letter; no letter twice among the titles
    // or within one menu.
    void everyMenuTitleAndEntryHasItsOwnLetter()
    {
        qm::menu::FrmMain frm;
        // Each call starts with an empty set, so the same letter may serve in two menus but not
        // twice in one. A failed check inside the lambda leaves just the lambda, so the remaining
        // menus are still examined and reported.
        auto checkScope = [](const QList<QAction *> &actions, const QString &scope) {
            QSet<QChar> used;
            for (QAction *a : actions) {
                const QChar c = mnemonicOf(a->text());
                // A caption without a marker gives a null character, which is caught here before
                // it could be taken for a used letter.
                QVERIFY2(!c.isNull(), qPrintable(scope + QStringLiteral(": no letter in ") + a->text()));
                QVERIFY2(!used.contains(c), qPrintable(scope + QStringLiteral(": letter used twice, ") + a->text()));
                used.insert(c);
            }
        };
        checkScope(frm.menuBar()->actions(), QStringLiteral("menu bar"));
        for (QAction *title : frm.menuBar()->actions())
            checkScope(title->menu()->actions(), title->text());
    }

    // Alt and a title's letter opens that menu; the entry's letter then chooses it.
    void altLetterOpensMenuAndLetterChoosesEntry_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("entryName");
        QTest::addColumn<QString>("program");
        QTest::newRow("File Maintenance, Vendors") << "mnuFileMaint"
                                                   << "mnuVendors"
                                                   << "supplierdesk";
        QTest::newRow("Report, Print Price List") << "mnuReport"
                                                  << "mnuPrintPriceList"
                                                  << "price";
        QTest::newRow("Purge, Purge Order Files") << "mnuPurge"
                                                  << "mnuPurgeOrders"
                                                  << "purge";
    }
    void altLetterOpensMenuAndLetterChoosesEntry()
    {
        QFETCH(QString, menu);
        QFETCH(QString, entryName);
        QFETCH(QString, program);
        QTemporaryDir dir;
        qmtest::InDir cwd(dir.path());
        writeStandIn(dir.path(), program);
        qm::menu::FrmMain frm;
        frm.show();
        // Alt shortcuts act in the active window, so the key is sent once the window has become
        // active.
        QVERIFY(QTest::qWaitForWindowActive(&frm));
        auto *m = frm.findChild<QMenu *>(menu);
        QVERIFY(m);
        // The letter is read from the menu itself, so the test keeps working if another letter is
        // marked.
        const QChar title = mnemonicOf(m->title());
        QTest::keyClick(&frm, title.toLatin1(), Qt::AltModifier);
        QTRY_VERIFY(m->isVisible());
        // The open menu takes the keys now, so the plain letter goes to it and not to the window.
        QTest::keyClick(m, mnemonicOf(entry(frm, entryName)->text()).toLatin1());
        QTRY_COMPARE_WITH_TIMEOUT(startsOf(dir.path(), program).size(), 1, 5000);
        // Choosing an entry by its letter must also close the menu.
        QVERIFY(!m->isVisible());
    }

    void ctrlQExits()
    {
        auto frm = std::make_unique<qm::menu::FrmMain>();
        frm->show();
        QVERIFY(QTest::qWaitForWindowActive(frm.get()));
        // The key goes through the window's shortcut handling, which the test that triggers the
        // Exit entry directly does not cover.
        QTest::keyClick(frm.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!frm->isVisible());
    }

    void compactFilesFromTheMenu()
    {
        qmtest::Fixture fx;
        // The fixture holds the database open, and compaction is refused while it is in use
        // elsewhere. Its connection is closed first so that the menu has the file to itself.
        fx.db.reset();
        qmtest::InDir cwd(fx.dir.path());
        qm::menu::FrmMain frm;
        StatusWatch watch(status(frm));
        entry(frm, QStringLiteral("mnuCompact"))->trigger();
        QCOMPARE(watch.shown, QStringList({QStringLiteral("Compacting Orders Database..."), Rest}));
        QVERIFY(!qm::cursor::isBusy());
        // After a successful run the backup and the database hold the same bytes.
        QCOMPARE(menutest::bytesOf(qm::backupPathIn(fx.dir.path())), menutest::bytesOf(fx.path));
        QVERIFY(m_messages.isEmpty());
    }

    void compactFilesRefusedWhileAnotherProgramHasDatabaseOpen()
    {
        qmtest::Fixture fx;
        fx.db.reset();
        qmtest::InDir cwd(fx.dir.path());
        menutest::DbHolder other(fx.path);
        // Without this wait the compaction could run before the other program has opened the
        // database, and would then succeed.
        QVERIFY(other.waitUntilOpen());
        // Read once the other program has the database open, so that whatever opening does to the
        // file is not mistaken for a change by the menu.
        const QByteArray before = menutest::bytesOf(fx.path);

        qm::menu::FrmMain frm;
        StatusWatch watch(status(frm));
        entry(frm, QStringLiteral("mnuCompact"))->trigger();

        // The error is the last text, with no return to rest after it as there is on success. A
        // quick return would wipe the message before the user could read it.
        QCOMPARE(watch.shown,
                 QStringList({QStringLiteral("Compacting Orders Database..."), QStringLiteral("Error Compacting Database")}));
        QCOMPARE(status(frm)->text(), QStringLiteral("Error Compacting Database"));
        QVERIFY(!qm::cursor::isBusy());
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(menutest::bytesOf(fx.path), before);

        // The message stays until the next entry is chosen.
        entry(frm, QStringLiteral("mnuVendors"))->trigger();
        // The status line has passed through the loading text of the new entry and back to rest,
        // so the error is gone.
        QCOMPARE(status(frm)->text(), Rest);
    }

    void compactFilesWithoutDatabaseShowsError()
    {
        QTemporaryDir dir;
        qmtest::InDir cwd(dir.path());
        qm::menu::FrmMain frm;
        entry(frm, QStringLiteral("mnuCompact"))->trigger();
        QCOMPARE(status(frm)->text(), QStringLiteral("Error Compacting Database"));
        QVERIFY(m_messages.isEmpty());
        // A failed run must leave nothing behind, neither a new database nor a backup.
        QVERIFY(QDir(dir.path()).isEmpty());
    }
};

// Builds main around a QApplication and runs the private slots as tests; the ones ending in _data
// supply rows to the test of the same name.
QTEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
