#pragma once
// The inventory list, start window of the inventory program: an editable grid
// of the items in which every accepted price or stock change recomputes and
// stores the item's derived figures; items with stock cannot be deleted.
// Narrowed by a description pattern, sorted by a header click; new items are
// added through the item form.
#include "boundgrid.h"
#include "datacontrol.h"
#include "recordsource.h"

#include <QWidget>
#include <functional>

class QPushButton;

namespace qm::inventory {

class FrmInventlst : public QWidget {
    Q_OBJECT
public:
    // The grid's columns, by index.
    enum Column {
        ColItemCode = 0,
        ColItemDesc1 = 1,
        ColUnitType = 2,
        ColUnitCost = 3,
        ColMarkup = 4,
        ColSellPrice = 5,
        ColSuggested = 6,
        ColProfit = 7,
        ColMargin = 8,
        ColItemDesc2 = 9,
        ColCatagory = 10,
        ColVendorCode = 11,
        ColInventQty = 12,
        ColInventValue = 13,
        ColInventCost = 14
    };

    explicit FrmInventlst(QWidget *parent = nullptr);

    // The program-wide search condition, set by the search dialog.
    Condition SearchFilter;

    DataControl *Data1;
    BoundGrid *DBGrid1;
    QPushButton *CmdSearch;
    QPushButton *CmdAdditems;
    QPushButton *Command1;

    // Shows the item form modally; tests may put a stand-in in its place.
    using ItemFormOpener = std::function<void(FrmInventlst *)>;
    void setItemFormOpener(ItemFormOpener opener) { m_openItemForm = std::move(opener); }

    void Form_Load();
    void CmdSearch_Click();
    void CmdAdditems_Click();
    void Command1_Click();
    void DBGrid1_HeadClick(int colIndex);
    void DBGrid1_BeforeColUpdate(int colIndex, const QVariant &oldValue, int *cancel);
    void DBGrid1_AfterColUpdate(int colIndex);
    void DBGrid1_BeforeDelete(int *cancel);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void showItems(const QString &orderBy);
    double cellNumber(int colIndex) const; // 0 when the cell holds no number
    ItemFormOpener m_openItemForm;
};

} // namespace qm::inventory
