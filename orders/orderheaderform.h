#pragma once
// The order header form: one order header at a time with its lines in a grid
// below, the totals, the party combos, and the way to the line form.
#include "boundcontrols.h"
#include "boundgrid.h"
#include "orderside.h"
#include "ordertotals.h"
#include "recordform.h"

#include <QComboBox>
#include <functional>
#include <optional>

namespace qm::orders {

class OrderHeaderForm : public RecordForm {
    Q_OBJECT
public:
    explicit OrderHeaderForm(OrderProgram &program, QWidget *parent = nullptr);

    // Form-level values.
    std::shared_ptr<Database> DB;
    std::shared_ptr<Recordset> Invent;
    std::shared_ptr<Recordset> Company;
    qint16 recordmove = 0;

    DataControl *POHdr, *PODet, *Vendor, *Customer;
    BoundTextBox *txtfields[11] = {};
    QComboBox *Combo1;
    BoundCombo *DBCombo1, *DBCombo2;
    BoundTextBox *PartyCode; // VendorCode / Customercode
    BoundTextBox *Shiptocode;
    MaskedEditBox *MaskEdBox1[6] = {};
    MaskedEditBox *txtGrandtotal;
    QPushButton *CmdItemsOrdered;
    BoundGrid *DBGrid1;

    // Shows the line form modally; tests may put a stand-in in its place.
    using LineFormOpener = std::function<void(OrderHeaderForm *)>;
    void setLineFormOpener(LineFormOpener o) { m_openLines = std::move(o); }

    void Form_Activate();
    void ShowOrderLines(const QString &orderNo);
    bool CheckHeader();
    bool SaveHeader();
    // The entered amounts: each a number or empty, and a total in range.
    bool CheckAmounts();
    void DeleteOrderLines();

    void cmdAdd_Click() override;
    void cmdDelete_Click() override;
    void cmdRefresh_Click() override;
    void cmdUpdate_Click() override;
    void cmdClose_Click() override;
    void CmdItemsOrdered_Click();
    void DBCombo1_LostFocus();
    void DBCombo2_LostFocus();
    void DBGrid1_BeforeColUpdate(int colIndex, const QVariant &oldValue, int *cancel);
    void DBGrid1_AfterColUpdate(int colIndex);

    const OrderSide &side() const { return m_program.side; }

protected:
    bool checkRecord() override { return CheckHeader(); }
    void saveRecord() override { SaveHeader(); }
    QList<QWidget *> leavingControls() override;
    void onValidate(int action, int *save) override;
    void onReposition() override;
    void showEvent(QShowEvent *e) override;

private:
    // The order's totals from its lines and the charges typed here; none
    // when the lines cannot be read.
    std::optional<OrderTotals> orderTotals();
    // The entered amounts are numbers and the totals within the range.
    bool amountsAccepted(const OrderTotals &t);
    void Form_Load();
    void takePartyCode(BoundCombo *combo, DataControl *list, const QString &codeField, QLineEdit *codeBox);
    void recomputeGrandTotal();
    OrderProgram &m_program;
    LineFormOpener m_openLines;
    bool m_shown = false;
};

using frmQThdr = OrderHeaderForm;

} // namespace qm::orders
