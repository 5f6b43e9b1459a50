#pragma once
// The export window: one of the master lists written to a comma-separated
// file under the field names, so that the file imports back unchanged.
#include "database.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QPushButton;

namespace qm::transfer {

class ExportForm : public QWidget {
    Q_OBJECT
public:
    explicit ExportForm(QWidget *parent = nullptr);

    QComboBox *cboTable = nullptr;
    QPushButton *cmdExport = nullptr;
    QPushButton *cmdClose = nullptr;

    // Writes the chosen table to `path` whole or not at all; false (after a
    // message) on failure.
    bool exportTo(const QString &path);

private:
    void cmdExport_Click();
    std::shared_ptr<Database> m_db;
};

} // namespace qm::transfer
