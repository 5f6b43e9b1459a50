#pragma once
// The import window: a comma-separated file read into one of the master
// lists, with its columns matched to the fields (the user may change them),
// a preview of the rows as they will be stored, every refused row with its
// line and reason, and the choice for codes already in the database.
#include "csvtransfer.h"

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace qm::transfer {

// Test seam for the file dialogs of both windows: given the caption and the
// proposed path, returns the chosen path (empty: cancelled).
using FileChooser = std::function<QString(const QString &caption, const QString &proposed)>;
void setFileChooser(FileChooser chooser);
QString chooseFile(QWidget *parent, bool save, const QString &caption, const QString &proposed);

class ImportForm : public QWidget {
    Q_OBJECT
public:
    explicit ImportForm(QWidget *parent = nullptr);
    ~ImportForm() override;

    static constexpr int PreviewRows = 20;

    // Reads the file and shows what its import would do; false (after a
    // message) when it cannot be read.
    bool openFile(const QString &path);

    QComboBox *cboTable = nullptr;
    QLineEdit *txtFile = nullptr;
    QPushButton *cmdBrowse = nullptr;
    QLabel *lblSeparator = nullptr;
    QTableWidget *grdMapping = nullptr;
    QRadioButton *optSkip = nullptr;
    QRadioButton *optUpdate = nullptr;
    QTableWidget *grdPreview = nullptr;
    QListWidget *lstRefused = nullptr;
    QLabel *lblSummary = nullptr;
    QPushButton *cmdImport = nullptr;
    QPushButton *cmdClose = nullptr;

private:
    void Form_Load();
    void cboTable_Change();
    void cmdBrowse_Click();
    void cmdImport_Click();
    void mapping_Change(int column, int field);
    void existing_Change();
    void prepare(); // a new import of the file's bytes into the chosen table
    void showMapping();
    void showCheck(); // preview, refusals and summary

    std::shared_ptr<Database> m_db;
    QByteArray m_bytes;
    std::unique_ptr<CsvImport> m_import;
};

} // namespace qm::transfer
