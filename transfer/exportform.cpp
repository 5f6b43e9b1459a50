/*
 * Lets the user pick a master list and saves it as a comma-separated file. The constructor builds
 * the window and opens the database; the button handler then asks for a path and passes it to
 * exportTo(), which builds the whole content in memory before touching the disk. The combo box
 * carries the table name as item data, and both later steps look the table up from it again.
 */
#include "exportform.h"

#include "csvtransfer.h"
#include "dberror.h"
#include "importform.h"
#include "messagebox.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>

namespace qm::transfer {

ExportForm::ExportForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(QStringLiteral("Export"));

    cboTable = new QComboBox(this);
    cboTable->setObjectName(QStringLiteral("cboTable"));
    for (const TransferTable &t : transferTables())
        cboTable->addItem(t.caption, t.table);
    cmdExport = new QPushButton(QStringLiteral("&Export..."), this);
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto *grid = new QGridLayout(this);
    auto *label = new QLabel(QStringLiteral("&Table:"), this);
    label->setBuddy(cboTable);
    grid->addWidget(label, 0, 0);
    grid->addWidget(cboTable, 0, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdExport);
    buttons->addWidget(cmdClose);
    grid->addLayout(buttons, 1, 0, 1, 2);

    connect(cmdExport, &QPushButton::clicked, this, &ExportForm::cmdExport_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

    // The message waits for the event loop so that the constructor finishes first; the error is
    // captured by copy because the caught reference ends with the handler.
    try {
        m_db = Database::open();
    } catch (const DbError &e) {
        cmdExport->setEnabled(false);
        QTimer::singleShot(0, this, [this, e] { msgBox(this, QStringLiteral("Data error:") + e.description()); });
    }
}

void ExportForm::cmdExport_Click()
{
    const TransferTable *t = transferTable(cboTable->currentData().toString());
    const QString proposed = QDir(QDir::currentPath()).filePath(t->caption.toLower() + QStringLiteral(".csv"));
    const QString path = chooseFile(this, true, QStringLiteral("Export"), proposed);
    // A cancelled dialog ends here silently, and exportTo() has already reported its own database
    // or file error.
    if (!path.isEmpty() && exportTo(path))
        msgBox(this, QStringLiteral("The %1 were exported to \"%2\".").arg(t->caption.toLower(), QDir::toNativeSeparators(path)),
               QMessageBox::Ok, QMessageBox::Information);
}

bool ExportForm::exportTo(const QString &path)
{
    if (!m_db)
        return false;
    const TransferTable *t = transferTable(cboTable->currentData().toString());
    QByteArray bytes;
    try {
        // A database error returns before the target is opened, so an earlier file of that name
        // stays as it was.
        bytes = exportTable(*m_db, *t);
    } catch (const DbError &e) {
        msgBox(this, QStringLiteral("Data error:") + e.description());
        return false;
    }
    // Written beside and renamed over: a failure leaves no half file.
    QSaveFile f(path);
    // A short write counts as failure, and commit() comes last because it puts the new file in
    // place of the old one.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        msgBox(this,
               QStringLiteral("The file \"%1\" could not be written: %2. Nothing was exported.")
                   .arg(QDir::toNativeSeparators(path), f.errorString()),
               QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    return true;
}

} // namespace qm::transfer
