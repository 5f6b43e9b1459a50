#pragma once
// The company form, the only window of the company program: the business's
// name, address, telephone numbers and sales tax rate (a fraction), which the
// order programs take as the rate of each new order.
#include "boundcontrols.h"
#include "recordform.h"

namespace qm::company {

class CompanyDialog : public RecordForm {
    Q_OBJECT
public:
    explicit CompanyDialog(QWidget *parent = nullptr);

    DataControl *Data1;
    BoundTextBox *txtFields[8] = {};

    void Form_Activate();
    void cmdAdd_Click() override;
    void cmdUpdate_Click() override;
    void cmdRefresh_Click() override;
    void cmdDelete_Click() override;
    void cmdClose_Click() override;

protected:
    // The form checks nothing; the engine refuses what does not fit a field.
    bool checkRecord() override { return true; }
    void saveRecord() override {}
    QWidget *focusAfterAdd() override { return txtFields[0]; }
    QWidget *focusAfterCancel() override { return txtFields[0]; }
    void onValidate(int action, int *save) override;
    void onReposition() override;
    void showEvent(QShowEvent *e) override;

private:
    bool m_shown = false;
};

} // namespace qm::company
