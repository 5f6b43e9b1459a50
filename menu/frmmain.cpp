/*
 * Builds the suite's menu window from static tables, where choosing a program entry launches a
 * separate process in the current working directory. That directory is shared state: the folder
 * label, the database offer, restore and compaction read it when they run. A low-priority thread
 * checks the database file beside the menu and posts its result back to the window's thread, which
 * offers a restore when the file is damaged. Compaction, restore and destruction stop that thread
 * first. Status text is painted at once because the long work here runs on the window's own
 * thread.
 */
#include "frmmain.h"

#include "backup.h"
#include "busycursor.h"
#include "compaction.h"
#include "connectionfile.h"
#include "database.h"
#include "dberror.h"
#include "demodata.h"
#include "frmfirststart.h"
#include "locations.h"
#include "logo.h"
#include "messagebox.h"
#include "twips.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QThread>
#include <QTimer>

namespace qm::menu {

namespace {

// The menu bar, top to bottom within each menu. The marked letters open a
// menu with Alt and choose an entry within it; none is used twice in one menu.
constexpr struct {
    // Becomes the menu's objectName. buildMenus() fills the menus by their position in this table,
    // 0 being File Maintenance and 5 Help, so a row moved or inserted here needs the indexes there
    // changed too.
    const char *name;
    const char *title;
} Menus[] = {
    {"mnuFileMaint", "&File Maintenance"},
    {"mnuOrderEntry", "&Order Entry"},
    {"mnuProcessing", "&Processing"},
    {"mnuReport", "&Report"},
    {"mnuPurge", "P&urge"},
    {"mnuHelp", "&Help"},
};

// The help viewer of the suite, found like every other program, and the help
// file it is given.
const QString HelpViewer = QStringLiteral("helpview");
const QString HelpFile = QStringLiteral("orders.hlp");

// Resolved at the time of the call, so it follows a folder picked while the menu is running.
QString inWorkingDirectory(const QString &fileName) { return QDir(QDir::currentPath()).filePath(fileName); }

// One chooser for the whole process, not one per window. Passing an empty function to the setter
// brings the platform's dialogs back.
FrmMain::FileChooser g_fileChooser;

const QString DatabaseFilter = QStringLiteral("Order databases (*.mdb);;All files (*)");

} // namespace

void FrmMain::setFileChooser(FileChooser chooser) { g_fileChooser = std::move(chooser); }

FrmMain::FrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    // Which database the suite is on: the file, or the server database its
    // connection file names.
    const QString server = qm::connectionfile::describeDatabaseIn();
    // An empty description means that no server database is named, and the plain title is used.
    setWindowTitle(server.isEmpty() ? QStringLiteral("Quillmark Main Menu")
                                    : QStringLiteral("Quillmark Main Menu - %1").arg(server));
    setWindowIcon(qm::art::suiteIcon());

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    Picture1 = new QLabel(client);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::NoFrame);
    Picture1->setAutoFillBackground(true);
    Picture1->setBackgroundRole(QPalette::Window);
    Picture1->setAlignment(Qt::AlignCenter);
    qm::placeTwips(Picture1, 1800, 720, 3345, 1335);
    // The logo is drawn for the label's size and the screen's pixel ratio, so the label must have
    // been placed first.
    Picture1->setPixmap(qm::art::productLogo(Picture1->size(), devicePixelRatioF()));

    TxtMessage = new QLineEdit(client);
    TxtMessage->setObjectName(QStringLiteral("TxtMessage"));
    TxtMessage->setAlignment(Qt::AlignCenter);
    TxtMessage->setReadOnly(true);
    TxtMessage->setAccessibleName(QStringLiteral("Status"));
    TxtMessage->setText(restingText());
    qm::placeTwips(TxtMessage, 150, 4080, 6705, 360);

    lblFolder = new QLabel(client);
    lblFolder->setObjectName(QStringLiteral("lblFolder"));
    lblFolder->setAlignment(Qt::AlignCenter);
    lblFolder->setTextFormat(Qt::PlainText);
    qm::placeTwips(lblFolder, 150, 2985, 6705, 780);
    // Needs the label's final width to shorten the path, hence after its placing.
    showFolder();

    buildMenus();

    // The design's outer height does not leave room for both the title and the
    // menu bar above the status line, so the client area is given the height
    // the status line needs, with the margin it has on the right.
    qm::placeTwips(this, 2745, 1065, 7035, 4530);
    // The status line's top and height plus a margin of 60, 4500 twips in all. The menu bar takes
    // its height from the same window, so it is added below, and it must be filled by then for its
    // size hint to count. qMax keeps the design's height when that is already enough.
    const int clientHeight = qm::twips(4080 + 360 + 60);
    resize(width(), qMax(height(), menuBar()->sizeHint().height() + clientHeight));

    // Once the window is up, so the menu starts as fast as ever.
    QTimer::singleShot(0, this, &FrmMain::startDatabaseCheck);
}

// The worker's code holds a pointer to this window, and a QThread must not be destroyed while it
// runs, so the check is ended before the members go.
FrmMain::~FrmMain() { stopDatabaseCheck(); }

QString FrmMain::restingText() { return QStringLiteral("Quillmark Main Menu"); }

// Creates the menus first, then appends the entries, so the order of the calls is the order the
// user sees. Program entries come from the tables; those that act within the menu itself are
// connected to their handlers one by one.
void FrmMain::buildMenus()
{
    static constexpr ProgramEntry FileMaintenance[] = {
        {"mnuCompany", "&Company", "Loading Company Master...", "firmdesk"},
        {"mnuCustomers", "C&ustomers", "Loading Customers...", "clientdesk"},
        {"mnuVendors", "&Vendors", "Loading Vendors...", "supplierdesk"},
        {"mnuCategory", "C&ategory", "Loading Category Master...", "groupdesk"},
        {"mnuInventory", "&Inventory", "Loading Inventory Items...", "stockdesk"},
        {"mnuImport", "I&mport...", "Loading Import Program...", "importdesk"},
        {"mnuExport", "Ex&port...", "Loading Export Program...", "exportdesk"},
    };
    static constexpr ProgramEntry OrderEntry[] = {
        {"mnuPurchaseOrders", "&Purchase Orders", "Loading Purchase Orders...", "buydesk"},
        {"mnuSalesOrders", "&Sales Orders", "Loading Sales Orders...", "salesdesk"},
    };
    static constexpr ProgramEntry Processing[] = {
        {"mnuUpdateInventory", "&Update Inventory", "Loading Inventory Update Program...", "restock"},
    };
    static constexpr ProgramEntry Report[] = {
        {"mnuPrintRFQ", "Print &Request for Quotes", "Loading Request for Quote Print Program...", "bidsheet"},
        {"mnuPrintPO", "Print &Purchase Orders", "Loading Purchase Order Print Program...", "buysheet"},
        {"mnuPrintQuotes", "Print Customer &Quotes", "Loading Customer Quote Print Program...", "offersheet"},
        {"mnuPrintInvoices", "Print Customer &Invoices", "Loading Customer Invoice Print Program...", "billsheet"},
        {"mnuPrintPriceList", "Print Price &List", "Loading Price List Print Program...", "price"},
        {"mnuPrintInventory", "Print Inventory &Analysis", "Loading Inventory Analysis Print Program...", "invent"},
        {"mnuPrintPOSummary", "Print Purchase Order &Summary", "Loading Purchase Order Summary Print Program...", "buyrollup"},
        {"mnuPrintSalesSummary", "Print Sales &Order Summary", "Loading Sales Order Summary Print Program...", "salesrollup"},
    };
    static constexpr ProgramEntry Purge[] = {
        {"mnuPurgeOrders", "&Purge Order Files", "Loading Purge Program...", "purge"},
    };

    QList<QMenu *> menus;
    for (const auto &m : Menus) {
        QMenu *menu = menuBar()->addMenu(QString::fromLatin1(m.title));
        menu->setObjectName(QString::fromLatin1(m.name));
        menus.append(menu);
    }

    for (const ProgramEntry &e : FileMaintenance)
        addProgramEntry(menus[0], e);
    // Entries added by hand share the menu with the table's, so their marked letters must differ
    // from those too: B, R and x are not used in FileMaintenance.
    connect(addEntry(menus[0], "mnuBackup", "&Back Up Database..."), &QAction::triggered, this, &FrmMain::mnuBackup_Click);
    connect(addEntry(menus[0], "mnuRestore", "&Restore Database..."), &QAction::triggered, this, &FrmMain::mnuRestore_Click);
    QAction *exit = addEntry(menus[0], "mnuExit", "E&xit");
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(exit, &QAction::triggered, this, &FrmMain::mnuExit_Click);
    for (const ProgramEntry &e : OrderEntry)
        addProgramEntry(menus[1], e);
    for (const ProgramEntry &e : Processing)
        addProgramEntry(menus[2], e);
    for (const ProgramEntry &e : Report)
        addProgramEntry(menus[3], e);
    for (const ProgramEntry &e : Purge)
        addProgramEntry(menus[4], e);
    connect(addEntry(menus[4], "mnuCompact", "&Compact Files"), &QAction::triggered, this, &FrmMain::mnuCompact_Click);
    connect(addEntry(menus[5], "mnuHelpContents", "Quillmark &Help"), &QAction::triggered, this, &FrmMain::mnuHelpContents_Click);
}

// Hands back the action, owned by the menu, so that the caller can connect it or give it a
// shortcut.
QAction *FrmMain::addEntry(QMenu *menu, const char *name, const char *text)
{
    QAction *action = menu->addAction(QString::fromLatin1(text));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

void FrmMain::addProgramEntry(QMenu *menu, const ProgramEntry &entry)
{
    // Copied into strings that the lambda keeps by value, so a later click does not depend on the
    // entry passed in.
    const QString status = QString::fromLatin1(entry.status);
    const QString program = QString::fromLatin1(entry.program);
    connect(addEntry(menu, entry.name, entry.text), &QAction::triggered, this,
            [this, status, program] { startProgram(status, program); });
}

// Callers go straight on to work that blocks the event loop. setText() alone would just schedule a
// paint, and the text would appear when the work was over; repaint() draws it now.
void FrmMain::showStatus(const QString &text)
{
    TxtMessage->setText(text);
    repaint();
}

// Starts `program` as a process of its own in the current working directory,
// which it inherits, and does not wait for it. The program is taken from the
// working directory when it is there, else from the suite's installed program
// folder or from beside the menu. A program that cannot be started is
// passed over without a message, as if it had started.
void FrmMain::startProgram(const QString &statusText, const QString &program, const QStringList &arguments)
{
    showStatus(statusText);
    qm::cursor::busy();

    // This object merely carries the settings. A detached process is not tied to it, so its
    // destruction at the end of the method does not end the program.
    QProcess process;
    process.setProgram(qm::install::findProgram(program));
    process.setArguments(arguments);
    process.setWorkingDirectory(QDir::currentPath());
    process.startDetached();

    qm::cursor::normal();
    // Reached as soon as the launch has been tried, so the loading text stands for the launch and
    // not for the new program's own start-up.
    showStatus(restingText());
}

void FrmMain::mnuExit_Click()
{
    // Started programs are processes of their own and keep running.
    close();
}

void FrmMain::mnuCompact_Click()
{
    showStatus(QStringLiteral("Compacting Orders Database..."));
    qm::cursor::busy();
    stopDatabaseCheck(); // the compaction needs the file to itself
    bool compacted = true;
    // Any standard exception counts as failure. It brings no message box: the error text stays in
    // the status line until something else is shown there.
    try {
        qm::compactOrders(QDir::currentPath());
    } catch (const std::exception &) {
        compacted = false;
    }
    qm::cursor::normal();
    showStatus(compacted ? restingText() : QStringLiteral("Error Compacting Database"));
}

void FrmMain::mnuHelpContents_Click()
{
    // The working directory's help file, else the installed one; the viewer
    // itself tells the user when there is none.
    startProgram(QStringLiteral("Loading Help..."), HelpViewer, {qm::install::findDataFile(HelpFile)});
}

// Works everything out again from the current directory, so it is to be called after a step that
// may change the folder or its database.
void FrmMain::showFolder()
{
    // Qt gives an empty path when the working directory no longer exists. The database lookups are
    // then skipped, as there is no folder to look in.
    const QString current = QDir::currentPath();
    const QString folder = current.isEmpty() ? QStringLiteral("(no longer there)") : QDir::toNativeSeparators(current);
    const bool present = !current.isEmpty() && QFileInfo(qm::Database::pathIn(current)).isFile();
    const QString database = QString::fromLatin1(qm::Database::FileName);
    // A connection file chooses the server database over the folder's file.
    const QString server = current.isEmpty() ? QString() : qm::connectionfile::describeDatabaseIn(current);
    // A server description wins over a local file, even when both are there.
    const QString second = !server.isEmpty() ? QStringLiteral("Database: %1").arg(server)
                           : present         ? QStringLiteral("Database: %1").arg(database)
                                             : QStringLiteral("No database (%1) in this folder").arg(database);
    const QString first = QStringLiteral("Folder: %1").arg(folder);
    const QFontMetrics fm(lblFolder->font());
    // Just the folder line is shortened, in the middle, so that the start of the path and its last
    // folder stay readable. The tooltip has the path in full.
    lblFolder->setText(fm.elidedText(first, Qt::ElideMiddle, lblFolder->width()) + QLatin1Char('\n') + second);
    lblFolder->setToolTip(folder);
}

// Repeats until the folder has a database, the user declines, or a making has been tried, whether
// it worked or not. Picking a folder is the one choice that goes round again, and the new folder
// is then tested like the first.
void FrmMain::offerDatabase()
{
    // Tells a database found at once, which the check timed by the constructor covers, from one
    // found after picking. That timed check can run while the dialog is open, find no file and
    // end, so a new one has to be started.
    bool pickedFolder = false;
    for (;;) {
        const QString folder = QDir::currentPath();
        // A working folder that is gone (removed, unmounted) has no path; the
        // database is never made anywhere else instead.
        const bool folderThere = !folder.isEmpty() && QFileInfo(folder).isDir();
        const QString path = folderThere ? qm::Database::pathIn(folder) : QString();
        // A folder whose connection file names a server database has its
        // database: nothing is made in its place.
        if (folderThere && (QFileInfo::exists(path) || qm::connectionfile::existsIn(folder))) {
            if (pickedFolder)
                startDatabaseCheck(); // the database of the folder now worked in
            return;
        }
        showFolder();
        FrmFirstStart offer(folder, this);
        offer.exec();
        // A dialog that was simply closed also arrives here as NotNow.
        switch (offer.choice()) {
        case FrmFirstStart::NotNow:
            return;
        case FrmFirstStart::EmptyDatabase:
        case FrmFirstStart::DemoCompany: {
            const bool demo = offer.choice() == FrmFirstStart::DemoCompany;
            showStatus(demo ? QStringLiteral("Making the demo company...") : QStringLiteral("Making an empty database..."));
            qm::cursor::busy();
            // Filled in beforehand when the folder is gone: the making is then skipped, and the
            // same message path below reports the reason. An empty text at the end means success.
            QString error = folderThere ? QString() : QStringLiteral("The folder the menu works in is no longer there.");
            try {
                if (folderThere)
                    qm::makedb::makeDatabase(path, demo);
            } catch (const qm::DbError &e) {
                error = e.description();
            }
            qm::cursor::normal();
            showStatus(restingText());
            // Refreshed before the message, so the label already tells whether the database is
            // there while the box is open.
            showFolder();
            if (!error.isEmpty())
                qm::msgBox(this, QStringLiteral("The database could not be made.\n%1").arg(error), QMessageBox::Ok,
                           QMessageBox::Warning);
            return;
        }
        case FrmFirstStart::PickFolder: {
            // The folder picked becomes the working directory of this process, which the next
            // round tests and which programs started later inherit.
            const QString picked =
                QFileDialog::getExistingDirectory(this, QStringLiteral("Pick the folder that holds orders.mdb"), folder);
            // Once set it stays set, even if a later round's folder dialog is cancelled.
            pickedFolder = pickedFolder || !picked.isEmpty();
            // No folder picked: the offer is made again.
            if (!picked.isEmpty() && !QDir::setCurrent(picked))
                qm::msgBox(this, QStringLiteral("The folder %1 cannot be opened.").arg(QDir::toNativeSeparators(picked)),
                           QMessageBox::Ok, QMessageBox::Warning);
            showFolder();
            break;
        }
        }
    }
}

// Starts at most one check at a time, for a local file that exists. The worker gets the path and
// the stop flag by value, and touches the window just to queue its result.
void FrmMain::startDatabaseCheck()
{
    // Also true for a check that has finished but whose result still waits in the event queue;
    // databaseCheckDone() clears the pointer.
    if (m_checkThread)
        return;
    const QString path = qm::Database::defaultPath();
    if (!QFileInfo::exists(path))
        return; // the programs themselves tell the user of a missing file
    if (qm::Database::isServerPath(path))
        return; // the suite is on the server database; the file beside it is not in use
    // Shared ownership: the worker's copy keeps the flag alive as long as the check uses it. It is
    // atomic because the window's thread sets it while the worker reads it.
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_stopCheck = stop;
    m_checkThread = QThread::create([this, path, stop] {
        // Runs on the worker thread. The result goes back through a queued call, since widgets and
        // message boxes may be used on the window's thread alone.
        const qm::IntegrityResult r = qm::checkDatabaseFile(path, stop.get());
        if (!stop->load())
            QMetaObject::invokeMethod(
                this, [this, r] { databaseCheckDone(int(r.outcome), r.detail); }, Qt::QueuedConnection);
    });
    m_checkThread->setObjectName(QStringLiteral("database check"));
    // The lowest priority leaves the processor to the menu and the programs it starts, where the
    // system honours it.
    m_checkThread->start(QThread::LowestPriority);
}

// Does nothing without a check. Otherwise the flag is raised before the wait, as the wait blocks
// the window until the worker returns. The worker's queued call does not wait for this thread, so
// the two cannot hold each other up.
void FrmMain::stopDatabaseCheck()
{
    if (!m_checkThread)
        return;
    m_stopCheck->store(true);
    m_checkThread->wait();
    delete m_checkThread;
    m_checkThread = nullptr;
}

void FrmMain::databaseCheckDone(int outcome, const QString &)
{
    if (m_checkThread) {
        // Queuing this call was the worker's last act, so the wait is short, but the thread must
        // have ended before it is deleted.
        m_checkThread->wait();
        delete m_checkThread;
        m_checkThread = nullptr;
    }
    // Sent ahead of the message box, which would otherwise hold listeners up until the user
    // answers. Outcomes other than Damaged end here without a word to the user.
    Q_EMIT databaseChecked(outcome);
    if (outcome != qm::IntegrityResult::Damaged)
        return;
    const auto answer = qm::msgBox(this,
                                   QStringLiteral("The database \"orders.mdb\" is damaged. Enter nothing more in any program "
                                                  "of the suite until it has been restored from a backup.\n\n"
                                                  "Restore the database from a backup now?"),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning, QMessageBox::Yes);
    // Yes opens the ordinary restore, which still asks for the backup file and for a confirmation.
    if (answer == QMessageBox::Yes)
        mnuRestore_Click();
}

QString FrmMain::chooseFile(FileDialog kind, const QString &caption, const QString &proposed)
{
    if (g_fileChooser)
        return g_fileChooser(kind, caption, proposed);
    // The save dialog accepts a name that does not exist yet; the open dialog wants an existing
    // file.
    if (kind == FileDialog::Save)
        return QFileDialog::getSaveFileName(this, caption, proposed, DatabaseFilter);
    return QFileDialog::getOpenFileName(this, caption, proposed, DatabaseFilter);
}

void FrmMain::mnuBackup_Click()
{
    const QString proposed = inWorkingDirectory(qm::backupFileName(QDate::currentDate()));
    const QString target = chooseFile(FileDialog::Save, QStringLiteral("Back Up Database"), proposed);
    if (target.isEmpty())
        return;
    const QString status = QStringLiteral("Backing Up Orders Database...");
    showStatus(status);
    qm::cursor::busy();
    QString failure;
    try {
        // The callback reports progress from within the copying. The total is tested first to
        // avoid dividing by zero, and multiplying comes before the whole-number division: 3 of 8
        // gives 300 / 8 = 37, where 3 / 8 * 100 would give 0.
        qm::backupDatabase(qm::Database::defaultPath(), target, [this, &status](qint64 done, qint64 total) {
            if (total > 0)
                showStatus(QStringLiteral("%1 %2%").arg(status).arg(done * 100 / total));
            return true;
        });
    } catch (const qm::DbError &e) {
        failure = e.description();
    }
    // Cursor and status are put back on success and on failure alike, before either message box
    // opens.
    qm::cursor::normal();
    showStatus(restingText());
    if (failure.isEmpty())
        qm::msgBox(this, QStringLiteral("The database was backed up to \"%1\" and the copy checked.").arg(target),
                   QMessageBox::Ok, QMessageBox::Information);
    else
        qm::msgBox(this, QStringLiteral("The database was not backed up.\n\n%1").arg(failure), QMessageBox::Ok,
                   QMessageBox::Warning);
}

void FrmMain::mnuRestore_Click()
{
    // Asked first, so that a user on a server database is turned away before choosing a file or
    // confirming anything.
    try {
        qm::refuseRestoreOnServer(QDir::currentPath());
    } catch (const qm::DbError &e) {
        qm::msgBox(this, QStringLiteral("The database was not restored; it is as it was.\n\n%1").arg(e.description()),
                   QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    const QString chosen = chooseFile(FileDialog::Open, QStringLiteral("Restore Database"), QDir::currentPath());
    if (chosen.isEmpty())
        return;
    // Taken once and used twice: the name promised in the question and the one given to the
    // replaced file come from the same moment, even if the user answers minutes later.
    const QDateTime now = QDateTime::currentDateTime();
    const auto answer = qm::msgBox(this,
                                   QStringLiteral("Replace \"orders.mdb\" with the backup \"%1\"?\n\nThe database as it is "
                                                  "now is kept as \"%2\".")
                                       .arg(chosen, qm::replacedFileName(now)),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, QMessageBox::No);
    // Closing the box counts as No, which is also the default button here.
    if (answer != QMessageBox::Yes)
        return;
    stopDatabaseCheck(); // the restore needs the file to itself
    showStatus(QStringLiteral("Restoring Orders Database..."));
    qm::cursor::busy();
    QString failure;
    QString kept;
    try {
        kept = qm::restoreDatabase(QDir::currentPath(), chosen, now);
    } catch (const qm::DbError &e) {
        // A locked file gets its own text, as the user can cure it by closing the other programs;
        // other errors show their own description.
        failure = e.number() == qm::ErrLocked
                      ? QStringLiteral("The database cannot be restored while another program of the suite has it open. "
                                       "Close the other programs and choose Restore Database again.")
                      : e.description();
    }
    qm::cursor::normal();
    showStatus(restingText());
    if (!failure.isEmpty()) {
        qm::msgBox(this, QStringLiteral("The database was not restored; it is as it was.\n\n%1").arg(failure), QMessageBox::Ok,
                   QMessageBox::Warning);
        return;
    }
    // The folder may have had no database before, so the label is brought up to date.
    showFolder();
    QString done = QStringLiteral("The database was restored from \"%1\".").arg(chosen);
    // The path is empty when no earlier database was kept, and the sentence about it is then left
    // out.
    if (!kept.isEmpty())
        done += QStringLiteral(" The database it replaced was kept as \"%1\".").arg(QFileInfo(kept).fileName());
    qm::msgBox(this, done, QMessageBox::Ok, QMessageBox::Information);
}

} // namespace qm::menu
