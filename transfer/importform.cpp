/*
 * Reads a delimited file into memory, shows what importing it into the chosen table would do, and
 * runs the import once the user agrees. openFile() stores the bytes and prepare() turns them into
 * a CsvImport, which holds the column mapping, the good rows and the refusals. Changing the table
 * or finishing an import goes through prepare() again, while changing a mapping or the rule for
 * existing codes adjusts the current CsvImport and redraws the check. A null m_import means there
 * is nothing to import, and the display methods accept that state. The file also supplies the path
 * chooser shared with the export window.
 */
#include "importform.h"

#include "busycursor.h"
#include "dberror.h"
#include "messagebox.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qm::transfer {

namespace {

// Empty unless setFileChooser() has been called; while it is set, it replaces both the open and
// the save dialog.
FileChooser g_chooser;

// The busy pointer for a scope, restored however the scope is left.
struct BusyScope {
    BusyScope() { cursor::busy(); }
    ~BusyScope() { cursor::normal(); }
};

const QString CsvFilter = QStringLiteral("Comma-separated files (*.csv *.txt);;All files (*)");

QString separatorName(QChar c)
{
    if (c == QLatin1Char(';'))
        return QStringLiteral("semicolon");
    if (c == QLatin1Char('\t'))
        return QStringLiteral("tab");
    return QStringLiteral("comma");
}

// Text for a preview cell: null becomes an empty cell, and a double gets the fewest digits that
// read back to the same value. 1234.5678 is therefore shown in full, where the six digits
// QString::number() uses by default would give 1234.57.
QString shown(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    return v.toString();
}

} // namespace

void setFileChooser(FileChooser chooser) { g_chooser = std::move(chooser); }

QString chooseFile(QWidget *parent, bool save, const QString &caption, const QString &proposed)
{
    if (g_chooser)
        return g_chooser(caption, proposed);
    return save ? QFileDialog::getSaveFileName(parent, caption, proposed, CsvFilter)
                : QFileDialog::getOpenFileName(parent, caption, proposed, CsvFilter);
}

ImportForm::ImportForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Import"));
    resize(760, 620);

    auto *top = new QGridLayout;
    cboTable = new QComboBox(this);
    cboTable->setObjectName(QStringLiteral("cboTable"));
    for (const TransferTable &t : transferTables())
        cboTable->addItem(t.caption, t.table);
    txtFile = new QLineEdit(this);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    txtFile->setReadOnly(true);
    // The "File:" label's letter goes to Browse, since the box only shows the
    // chosen file; a screen reader still hears what the box holds.
    txtFile->setAccessibleName(QStringLiteral("File"));
    cmdBrowse = new QPushButton(QStringLiteral("&Browse..."), this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    lblSeparator = new QLabel(this);
    lblSeparator->setObjectName(QStringLiteral("lblSeparator"));
    top->addWidget(new QLabel(QStringLiteral("&Table:"), this), 0, 0);
    top->addWidget(cboTable, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("&File:"), this), 1, 0);
    top->addWidget(txtFile, 1, 1);
    top->addWidget(cmdBrowse, 1, 2);
    top->addWidget(lblSeparator, 2, 1);
    // The two labels were added without a variable, so they are fetched back by their grid cells.
    // Moving either label means changing the positions here too, or the lookup finds the wrong
    // item or a null one.
    qobject_cast<QLabel *>(top->itemAtPosition(0, 0)->widget())->setBuddy(cboTable);
    qobject_cast<QLabel *>(top->itemAtPosition(1, 0)->widget())->setBuddy(cmdBrowse);

    grdMapping = new QTableWidget(0, 2, this);
    grdMapping->setObjectName(QStringLiteral("grdMapping"));
    grdMapping->setHorizontalHeaderLabels({QStringLiteral("Column in the file"), QStringLiteral("Field")});
    grdMapping->horizontalHeader()->setStretchLastSection(true);
    grdMapping->verticalHeader()->hide();
    grdMapping->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *existing = new QGroupBox(QStringLiteral("Codes already in the database"), this);
    optSkip = new QRadioButton(QStringLiteral("&Skip those rows"), existing);
    optSkip->setObjectName(QStringLiteral("optSkip"));
    optUpdate = new QRadioButton(QStringLiteral("&Update the stored rows"), existing);
    optUpdate->setObjectName(QStringLiteral("optUpdate"));
    // Checked before the toggled signal is connected below, so setting the default does not call
    // existing_Change().
    optSkip->setChecked(true);
    auto *ex = new QVBoxLayout(existing);
    ex->addWidget(optSkip);
    ex->addWidget(optUpdate);

    auto *mapRow = new QHBoxLayout;
    mapRow->addWidget(grdMapping, 3);
    mapRow->addWidget(existing, 2, Qt::AlignTop);

    grdPreview = new QTableWidget(this);
    grdPreview->setObjectName(QStringLiteral("grdPreview"));
    grdPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPreview->verticalHeader()->hide();
    lstRefused = new QListWidget(this);
    lstRefused->setObjectName(QStringLiteral("lstRefused"));
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);

    cmdImport = new QPushButton(QStringLiteral("&Import"), this);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblSummary, 1);
    buttons->addWidget(cmdImport);
    buttons->addWidget(cmdClose);

    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(new QLabel(QStringLiteral("Columns of the file and the fields they go to:"), this));
    all->addLayout(mapRow, 3);
    all->addWidget(new QLabel(QStringLiteral("The first rows as they will be stored:"), this));
    all->addWidget(grdPreview, 3);
    all->addWidget(new QLabel(QStringLiteral("Rows that will not be imported:"), this));
    all->addWidget(lstRefused, 1);
    all->addLayout(buttons);

    // Connected after the combo box is filled: the first item added moves the index from -1 to 0,
    // which would otherwise run prepare() before the grids exist.
    connect(cboTable, &QComboBox::currentIndexChanged, this, &ImportForm::cboTable_Change);
    connect(cmdBrowse, &QPushButton::clicked, this, &ImportForm::cmdBrowse_Click);
    connect(cmdImport, &QPushButton::clicked, this, &ImportForm::cmdImport_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    // One connection covers both buttons. They exclude each other within the group box, so
    // choosing either one toggles optSkip.
    connect(optSkip, &QRadioButton::toggled, this, &ImportForm::existing_Change);

    Form_Load();
}

ImportForm::~ImportForm() = default;

void ImportForm::Form_Load()
{
    try {
        m_db = Database::open();
    } catch (const DbError &e) {
        // The window stays, so the user reads why nothing can be imported.
        QTimer::singleShot(0, this, [this, e] { msgBox(this, QStringLiteral("Data error:") + e.description()); });
    }
    // Sets the starting state, with Import disabled; the summary asks for a file if the database
    // opened and stays empty if it did not.
    showCheck();
}

void ImportForm::cboTable_Change() { prepare(); }

void ImportForm::cmdBrowse_Click()
{
    const QString path = chooseFile(this, false, QStringLiteral("Import"), QDir::currentPath());
    if (!path.isEmpty())
        openFile(path);
}

// If the file cannot be opened, the previous file, its bytes and its import stay in place. True
// means that a CsvImport was built, not that it has rows to import: its problem() may still be
// set, and showCheck() then displays that.
bool ImportForm::openFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        msgBox(this, QStringLiteral("The file \"%1\" could not be read: %2.").arg(path, f.errorString()));
        return false;
    }
    // The bytes are kept so that prepare() can parse them again for another table without reading
    // the file. Both they and the path must be set before prepare(), which takes an empty path box
    // to mean that no file is chosen.
    m_bytes = f.readAll();
    txtFile->setText(QDir::toNativeSeparators(path));
    prepare();
    return m_import != nullptr;
}

void ImportForm::prepare()
{
    // The old import goes first, so if building the new one throws, m_import stays null and the
    // window shows no stale rows. Mappings the user changed by hand go with it.
    m_import.reset();
    if (m_db && !txtFile->text().isEmpty()) {
        const BusyScope busy;
        try {
            const TransferTable *t = transferTable(cboTable->currentData().toString());
            m_import = std::make_unique<CsvImport>(m_db, *t, m_bytes);
            // A new CsvImport knows nothing of the radio buttons, so the current choice is passed
            // on again each time.
            m_import->setExisting(optUpdate->isChecked() ? CsvImport::Existing::Update : CsvImport::Existing::Skip);
        } catch (const DbError &e) {
            msgBox(this, e.description());
        }
    }
    showMapping();
    showCheck();
}

void ImportForm::showMapping()
{
    // Removes the rows of the previous file along with their combo boxes, whose handlers were
    // bound to the old column numbers.
    grdMapping->setRowCount(0);
    if (!m_import) {
        lblSeparator->clear();
        return;
    }
    lblSeparator->setText(QStringLiteral("Fields separated by: %1").arg(separatorName(m_import->separator())));
    const QStringList header = m_import->header();
    const QVector<int> mapping = m_import->mapping();
    grdMapping->setRowCount(int(header.size()));
    for (int c = 0; c < header.size(); ++c) {
        grdMapping->setItem(c, 0, new QTableWidgetItem(header[c]));
        auto *combo = new QComboBox(grdMapping);
        combo->setObjectName(QStringLiteral("cboField%1").arg(c));
        // The item data holds the field number and -1 stands for no field. Because this entry
        // comes first, field 0 sits at index 1, so selections go through findData() and itemData()
        // rather than the index itself.
        combo->addItem(QStringLiteral("(left out)"), -1);
        const TableDef &t = m_import->table();
        for (int f = 0; f < int(t.fields.size()); ++f)
            combo->addItem(t.fields[size_t(f)].name, f);
        combo->setCurrentIndex(combo->findData(mapping[c]));
        // activated is emitted for a user's choice but not for setCurrentIndex(), so
        // mapping_Change() can reset the combo boxes without calling itself again.
        connect(combo, &QComboBox::activated, this, [this, c, combo](int i) { mapping_Change(c, combo->itemData(i).toInt()); });
        grdMapping->setCellWidget(c, 1, combo);
    }
    grdMapping->resizeColumnToContents(0);
}

void ImportForm::mapping_Change(int column, int field)
{
    if (!m_import)
        return;
    m_import->setMapping(column, field);
    // Another column may have lost the field to this one.
    const QVector<int> mapping = m_import->mapping();
    for (int c = 0; c < mapping.size(); ++c)
        if (auto *combo = qobject_cast<QComboBox *>(grdMapping->cellWidget(c, 1)))
            combo->setCurrentIndex(combo->findData(mapping[c]));
    showCheck();
}

void ImportForm::existing_Change()
{
    if (!m_import)
        return;
    // The rule is changed on the existing import rather than through prepare(), which keeps the
    // mappings the user has set.
    m_import->setExisting(optUpdate->isChecked() ? CsvImport::Existing::Update : CsvImport::Existing::Skip);
    showCheck();
}

void ImportForm::showCheck()
{
    grdPreview->clear();
    grdPreview->setRowCount(0);
    grdPreview->setColumnCount(0);
    lstRefused->clear();
    // Import stays disabled through the early returns below and is enabled at the end, when there
    // is at least one good row.
    cmdImport->setEnabled(false);
    if (!m_import) {
        lblSummary->setText(m_db ? QStringLiteral("Choose the file to import.") : QString());
        return;
    }
    if (!m_import->problem().isEmpty()) {
        lblSummary->setText(m_import->problem());
        return;
    }
    const TableDef &t = m_import->table();
    // Collects the mapped fields in the table's order, not the file's. With the mapping {2, -1, 0}
    // the list is 0, 2, and the preview gets three columns: the action and those two fields.
    QVector<int> fields;
    const QVector<int> mapping = m_import->mapping();
    for (int f = 0; f < int(t.fields.size()); ++f)
        if (mapping.contains(f))
            fields << f;
    QStringList labels{QStringLiteral("Action")};
    for (int f : std::as_const(fields))
        labels << t.fields[size_t(f)].name;
    grdPreview->setColumnCount(int(labels.size()));
    grdPreview->setHorizontalHeaderLabels(labels);
    const auto &rows = m_import->goodRows();
    // Limits the grid but not the import: 35 good rows show 20 and 7 show 7, while the summary
    // below counts them all.
    const int shownRows = int(std::min<qsizetype>(rows.size(), PreviewRows));
    grdPreview->setRowCount(shownRows);
    for (int r = 0; r < shownRows; ++r) {
        grdPreview->setItem(r, 0,
                            new QTableWidgetItem(m_import->updatesExisting(r) ? QStringLiteral("update") : QStringLiteral("add")));
        for (int i = 0; i < fields.size(); ++i) {
            // A good row is indexed by field number, so the value comes from fields[i] and not
            // from i. It goes to column i + 1 because column 0 holds the action.
            auto *item = new QTableWidgetItem(shown(rows[r][fields[i]]));
            if (t.fields[size_t(fields[i])].type == FieldType::Number)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdPreview->setItem(r, i + 1, item);
        }
    }
    grdPreview->resizeColumnsToContents();
    for (const auto &refusal : m_import->refused())
        lstRefused->addItem(QStringLiteral("Line %1: %2").arg(refusal.line).arg(refusal.reason));
    lblSummary->setText(QStringLiteral("%1 rows will be imported; %2 will not.").arg(rows.size()).arg(m_import->refused().size()));
    cmdImport->setEnabled(!rows.isEmpty());
}

void ImportForm::cmdImport_Click()
{
    // Repeats the conditions under which showCheck() enables the button, so a direct call cannot
    // run an import that has a problem or no good rows.
    if (!m_import || !m_import->problem().isEmpty() || m_import->goodRows().isEmpty())
        return;
    const qsizetype good = m_import->goodRows().size();
    const qsizetype refused = m_import->refused().size();
    QString question = QStringLiteral("Import %1 rows into %2?").arg(good).arg(m_import->target().caption);
    if (refused > 0)
        question += QStringLiteral(" The %1 rows in the list below will not be imported.").arg(refused);
    if (msgBox(this, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, QMessageBox::No) != QMessageBox::Yes)
        return;
    CsvImport::Result r;
    try {
        // Declared inside the try block, so the normal pointer is back before the handler or the
        // code below opens a message box.
        const BusyScope busy;
        r = m_import->run();
    } catch (const DbError &e) {
        msgBox(this, QStringLiteral("Nothing was imported.\n\n%1").arg(e.description()), QMessageBox::Ok, QMessageBox::Warning);
        // The import, its mapping and the preview are left as they were, so the user can try again
        // without choosing the file a second time.
        return;
    }
    msgBox(this,
           QStringLiteral("Import done: %1 added, %2 updated, %3 skipped, %4 refused.")
               .arg(r.added)
               .arg(r.updated)
               .arg(r.skipped)
               .arg(r.refused),
           QMessageBox::Ok, QMessageBox::Information);
    prepare(); // the stored rows are in the database now
}

} // namespace qm::transfer
