#pragma once
// The inventory update window: "Update Inventory" rebuilds every item's
// quantity on hand, stock value and average cost from all purchase orders
// ("PO") and invoiced sales ("IV") in orders.mdb.
#include "database.h"
#include "recordset.h"

#include <QElapsedTimer>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

class PostingDialog : public QWidget {
    Q_OBJECT
public:
    explicit PostingDialog(QWidget *parent = nullptr);
    ~PostingDialog() override;

private:
    void Form_Load();
    void CmdPost_Click();
    void CmdExit_Click();

    void openSources();
    void PostInventory();
    void showLine(const QString &text); // shows and repaints the progress line
    void showDataError(const qm::DbError &e);

    QLabel *Label1 = nullptr;
    QPushButton *CmdPost = nullptr;
    QPushButton *CmdExit = nullptr;
    QLineEdit *frmText1 = nullptr;

    // The window's connection and its two hidden header sources.
    std::shared_ptr<qm::Database> m_db;
    std::shared_ptr<qm::Recordset> POHDR;
    std::shared_ptr<qm::Recordset> QTHDR;

    QElapsedTimer m_sincePaint;
};
