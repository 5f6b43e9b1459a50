#pragma once
// The inventory item form: one INVENT record at a time with its pricing and
// stock figures, the vendor and category lists, and the record-form buttons.
// Every store recomputes the suggested price, profit, margin and average cost.
#include "boundcontrols.h"
#include "recordform.h"

namespace qm::inventory {

class FrmInvMt : public RecordForm {
    Q_OBJECT
public:
    explicit FrmInvMt(QWidget *parent = nullptr);

    DataControl *Data1;    // the item records, the navigation bar
    DataControl *Vendor;   // rows of the vendor list
    DataControl *Catagory; // rows of the category list

    BoundTextBox *txtitemcode, *txtunittype, *txtitemdesc1, *txtitemdesc2;
    MaskedEditBox *txtunitcost, *txtmarkup, *txtsuggested, *txtsellprice, *txtprofit, *txtmargin;
    MaskedEditBox *txtinventqty, *txtinventvalue, *txtinventcost;
    BoundTextBox *txtvendorcode;
    BoundCombo *DBCombo1; // vendor names, stores the vendor code
    BoundCombo *DBCombo2; // category descriptions

    // Opens the three record sources; runs once, when the form is first shown.
    void Form_Activate();
    bool CheckItem();
    // Computes the derived figures and stores the record; false when the
    // engine refused it (the entries stay on the form).
    bool SaveItem();

    void cmdAdd_Click() override;
    void cmdDelete_Click() override;
    void cmdRefresh_Click() override;
    void cmdUpdate_Click() override;
    void cmdClose_Click() override;
    void DBCombo1_LostFocus();

protected:
    bool checkRecord() override { return CheckItem(); }
    void saveRecord() override { SaveItem(); }
    void onReposition() override;
    void showEvent(QShowEvent *e) override;

private:
    void Form_Load();
    bool m_shown = false;
};

} // namespace qm::inventory
