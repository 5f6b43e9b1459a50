#pragma once
// The inventory update window: "Update Inventory" rebuilds every item's
// quantity on hand, stock value and average cost from all purchase orders
// ("PO") and invoiced sales ("IV") in orders.mdb.
#include "batchwindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qm::batch {

class PostingDialog : public qm::BatchWindow {
    Q_OBJECT
public:
    explicit PostingDialog(QWidget *parent = nullptr);
    ~PostingDialog() override;

private:
    void CmdPost_Click();
    void CmdExit_Click();

    QLabel *Label1 = nullptr;
    QPushButton *CmdPost = nullptr;
    QPushButton *CmdExit = nullptr;
};

} // namespace qm::batch
