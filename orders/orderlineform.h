#pragma once
// The order line form: the lines of one order, one at a time, with the line
// number proposal, the item look-ups and the extended amount.
#include "boundcontrols.h"
#include "orderside.h"
#include "recordform.h"

namespace qm::orders {

class OrderLineForm : public RecordForm {
    Q_OBJECT
public:
    explicit OrderLineForm(OrderProgram &program, QWidget *parent = nullptr);

    DataControl *Data1, *Invent;
    BoundTextBox *txtFields[10] = {};
    MaskedEditBox *txtOrderqty;
    BoundTextBox *txtitemcode;
    BoundCombo *DBCombo1;
    MaskedEditBox *MaskEdBox2, *MaskEdBox3;

    void Form_Activate();
    void OpenOrderLines(const QString &orderNo);
    bool CheckLine();
    bool SaveLine();
    void cmdAdd_Click() override;
    void cmdRefresh_Click() override;
    void cmdUpdate_Click() override;
    void cmdClose_Click() override;
    void txtitemcode_LostFocus();
    void DBCombo1_Click();

protected:
    bool checkRecord() override { return CheckLine(); }
    void saveRecord() override { SaveLine(); }
    void onValidate(int action, int *save) override;
    void onReposition() override;
    void showEvent(QShowEvent *e) override;

private:
    void fillFromItem(const Recordset &item);
    OrderProgram &m_program;
    bool m_shown = false;
};

using frmQTDet = OrderLineForm;

} // namespace qm::orders
