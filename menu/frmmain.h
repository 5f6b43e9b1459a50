#pragma once
// The main menu of the suite: one window whose menu bar names every function.
// Each entry starts another program of the suite in the current working
// directory, or compacts the database, or opens the help.
#include <QMainWindow>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QThread;

namespace qm::menu {

class FrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmMain(QWidget *parent = nullptr);
    ~FrmMain() override;

    static QString restingText();

    // When the folder the menu works in holds no database: says so and offers
    // to make an empty one or the demo company, or to pick another folder.
    // Makes nothing unless the user chooses it.
    void offerDatabase();
    // Test seam for the file dialogs of Back Up and Restore: given the
    // dialog's caption and proposed path, returns the chosen path (empty when
    // the user cancels). Unset, the platform's dialogs are shown.
    enum class FileDialog { Save, Open };
    using FileChooser = std::function<QString(FileDialog kind, const QString &caption, const QString &proposed)>;
    static void setFileChooser(FileChooser chooser);

Q_SIGNALS:
    // The check of orders.mdb started with the window has ended (an
    // IntegrityResult::Outcome); not sent when it was stopped.
    void databaseChecked(int outcome);

private:
    // One menu entry that starts a program of the suite.
    struct ProgramEntry {
        const char *name;    // the action's objectName
        const char *text;    // the entry's caption
        const char *status;  // the status line while it starts
        const char *program; // the program file in the current working directory
    };

    void buildMenus();
    QAction *addEntry(QMenu *menu, const char *name, const char *text);
    void addProgramEntry(QMenu *menu, const ProgramEntry &entry);

    // The launcher every program entry and the help entry share.
    void startProgram(const QString &statusText, const QString &program, const QStringList &arguments = {});
    void showStatus(const QString &text);
    // Shows which folder the menu works in and whether its database is there.
    void showFolder();

    // Event handlers of the entries that start no program.
    void mnuExit_Click();
    void mnuCompact_Click();
    void mnuHelpContents_Click();
    void mnuBackup_Click();
    void mnuRestore_Click();

    // The integrity check of orders.mdb that runs beside the menu from its
    // start; stopped before any work that needs the file to itself.
    void startDatabaseCheck();
    void stopDatabaseCheck();
    void databaseCheckDone(int outcome, const QString &detail);
    QString chooseFile(FileDialog kind, const QString &caption, const QString &proposed);

    QLabel *Picture1 = nullptr;
    QLineEdit *TxtMessage = nullptr;
    QLabel *lblFolder = nullptr;
    QThread *m_checkThread = nullptr;
    std::shared_ptr<std::atomic_bool> m_stopCheck;
};

} // namespace qm::menu
