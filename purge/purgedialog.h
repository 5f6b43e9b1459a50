#pragma once
// The order purge window: "Purge Files" deletes every purchase order ("PO")
// and invoiced sale ("IV") dated on or before the cut-off typed in Text1,
// each order's lines and header together.
#include "batchwindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qm::batch {

class PurgeDialog : public qm::BatchWindow {
    Q_OBJECT
public:
    explicit PurgeDialog(QWidget *parent = nullptr);
    ~PurgeDialog() override;

protected:
    void changeEvent(QEvent *e) override;

private:
    void Form_Activate();
    void CmdPost_Click();
    void CmdExit_Click();

    bool CheckCutOff();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *Text1 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *CmdPost = nullptr;
    QPushButton *CmdExit = nullptr;
};

} // namespace qm::batch
