// The derived figures as the item form and the inventory list store them: the
// same entries through both windows, side by side, because the two windows
// deliberately fill the figures under different conditions.
#include "formats.h"
#include "frminventlst.h"
#include "frminvmt.h"
#include "inventtest.h"

using namespace qmtest;
using qm::inventory::FrmInventlst;
using qm::inventory::FrmInvMt;

namespace {

// What the table would hold for a typed text: "0.2" becomes the number 0.2, while an empty or
// non-numeric text becomes null, not zero.
QVariant stored(const QString &typed)
{
    const auto n = qm::fmt::toNumber(typed);
    return n ? QVariant(*n) : QVariant();
}

// Types the entries into the item form on the item's record and presses Update.
struct ThroughForm {
    // The order of the members matters: the fixture and the message recorder exist before the
    // form, and the form is destroyed before them.
    InventFixture fx;
    Messages msgs;
    // A pointer, so that the form can be built in the constructor body after the item has been
    // added; it needs a record to open on.
    std::unique_ptr<FrmInvMt> form;
    // The item as stored after Update, read back from the table and not from the boxes.
    QVariantMap row;
    ThroughForm(const QString &cost, const QString &markup, const QString &sell, const QString &qty = {}, const QString &value = {})
    {
        // These starting figures are what a refused update must leave behind; priceFigures checks
        // for 1, 0.5 and 3.
        fx.add({QStringLiteral("A"), QStringLiteral("Item"), 1.0, 0.5, 3.0, 1.0, 1.0});
        form = std::make_unique<FrmInvMt>();
        form->show();
        form->txtunitcost->setText(cost);
        form->txtmarkup->setText(markup);
        form->txtsellprice->setText(sell);
        // Quantity and value are always written, so a caller that leaves them out empties both
        // boxes instead of keeping the starting 1 and 1.
        form->txtinventqty->setText(qty);
        form->txtinventvalue->setText(value);
        form->cmdUpdate_Click();
        row = fx.item(QStringLiteral("A"));
    }
};

} // namespace

// Each test enters the same texts twice, first through the item form and then through a list cell,
// using a fresh fixture for each window so that the first pass can't influence the second.
class TestInventoryPricing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void priceFigures_data();
    void priceFigures();
    void averageCost_data();
    void averageCost();
};

// The worked example shows the formulas: suggested is cost / (1 - markup) = 10 / 0.8 = 12.5,
// profit is sell - cost = 5, and margin is profit / sell = 5 / 15. The other rows show when a
// window stores 0 instead.
void TestInventoryPricing::priceFigures_data()
{
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("sell");
    // The list takes one cell at a time, so each row names the entry that is typed; the other two
    // are already in the record.
    QTest::addColumn<int>("listColumn"); // the cell the list user types into
    // Item form: what is stored (the boxes take the same values).
    QTest::addColumn<double>("formCost");
    QTest::addColumn<double>("formSell");
    QTest::addColumn<double>("formSuggested");
    QTest::addColumn<double>("formProfit");
    QTest::addColumn<double>("formMargin");
    // Inventory list: the refusal, or what is stored.
    QTest::addColumn<QString>("listMessage");
    QTest::addColumn<double>("listSell");
    QTest::addColumn<double>("listSuggested");
    QTest::addColumn<double>("listProfit");
    QTest::addColumn<double>("listMargin");
    // The item form's refusal of a box that holds no number: nothing stored.
    QTest::addColumn<QString>("formMessage");

    const int cost = FrmInventlst::ColUnitCost, markup = FrmInventlst::ColMarkup, sell = FrmInventlst::ColSellPrice;
    // Computed, not written as a rounded decimal, so that it agrees with a margin stored at full
    // precision.
    const double third = 5.0 / 15.0;
    //                                     cost    markup   sell   list col | form: cost sell sugg  profit margin | list: msg  sell sugg  profit margin
    QTest::newRow("worked example") << "10"
                                    << "0.2"
                                    << "15" << cost << 10. << 15. << 12.5 << 5. << third << "" << 15. << 12.5 << 5. << third << "";
    // With no markup both windows store a suggested price of 0, not the cost. The form then leaves
    // profit and margin at 0 too, while the list still computes them from cost and sell price.
    QTest::newRow("markup 0") << "10"
                              << "0"
                              << "15" << sell << 10. << 15. << 0. << 0. << 0. << "" << 15. << 0. << 5. << third << "";
    // A missing sell price counts as 0. The list stores the resulting loss, 0 - 10 = -10, with a
    // margin of 0 because dividing by the sell price is impossible; the form stores 0 for both.
    QTest::newRow("sell price empty") << "10"
                                      << "0.2"
                                      << "" << cost << 10. << 0. << 12.5 << 0. << 0. << "" << 0. << 12.5 << -10. << 0. << "";
    QTest::newRow("sell price 0") << "10"
                                  << "0.2"
                                  << "0" << sell << 10. << 0. << 12.5 << 0. << 0. << "" << 0. << 12.5 << -10. << 0. << "";
    QTest::newRow("negative markup") << "10"
                                     << "-0.2"
                                     << "15" << markup << 10. << 15. << 0. << 0. << 0. << "" << 15. << 0. << 5. << third << "";
    // The form fills nothing for a negative cost. The list calculates regardless: -10 / 0.8 =
    // -12.5, profit 15 - (-10) = 25, margin 25 / 15.
    QTest::newRow("negative unit cost") << "-10"
                                        << "0.2"
                                        << "15" << cost << -10. << 15. << 0. << 0. << 0. << "" << 15. << -12.5 << 25. << 25. / 15.
                                        << "";
    // A markup of 1 would make the divisor 1 - 1 = 0, so the suggested price is 0 in both windows
    // while profit and margin are still filled.
    QTest::newRow("markup exactly 1") << "10"
                                      << "1"
                                      << "15" << markup << 10. << 15. << 0. << 5. << third << "" << 15. << 0. << 5. << third << "";
    // Above 1 the divisor turns negative and the result is kept as it comes: 10 / (1 - 1.5) = -20.
    QTest::newRow("markup above 1") << "10"
                                    << "1.5"
                                    << "15" << markup << 10. << 15. << -20. << 5. << third << "" << 15. << -20. << 5. << third
                                    << "";
    // Both windows refuse, each in its own wording. The zeros in such a row only fill the table;
    // the test does not compare the figures of a refused entry.
    QTest::newRow("unit cost not a number") << "abc"
                                            << "0.2"
                                            << "15" << cost << 0. << 15. << 0. << 0. << 0. << "Unit Cost must be a numeric field"
                                            << 0. << 0. << 0. << 0. << "Unit Cost must be a number.";
    // Here the windows differ: the form takes an empty cost as 0 and stores it, while the list
    // refuses the empty cell.
    QTest::newRow("unit cost empty") << ""
                                     << "0.2"
                                     << "15" << cost << 0. << 15. << 0. << 0. << 0. << "Unit Cost must be a numeric field" << 0.
                                     << 0. << 0. << 0. << "";
    QTest::newRow("markup not a number") << "10"
                                         << "25%"
                                         << "15" << markup << 10. << 15. << 0. << 0. << 0.
                                         << "Markup Percent must be a numeric field" << 0. << 0. << 0. << 0.
                                         << "Markup Percent must be a number.";
}

void TestInventoryPricing::priceFigures()
{
    QFETCH(QString, cost);
    QFETCH(QString, markup);
    QFETCH(QString, sell);
    QFETCH(int, listColumn);

    // The item form.
    {
        QFETCH(double, formCost);
        QFETCH(double, formSell);
        QFETCH(double, formSuggested);
        QFETCH(double, formProfit);
        QFETCH(double, formMargin);
        QFETCH(QString, formMessage);
        ThroughForm run(cost, markup, sell);
        const QVariantMap &row = run.row;
        FrmInvMt *form = run.form.get();
        if (!formMessage.isEmpty()) {
            // Exactly one message is expected, so a form that complained about a box twice would
            // fail here.
            QCOMPARE(run.msgs.texts, QStringList{formMessage});
            // The stored figures stay, and so does the text for correction.
            QCOMPARE(row.value("UNITCOST").toDouble(), 1.0);
            QCOMPARE(row.value("MARKUP").toDouble(), 0.5);
            QCOMPARE(row.value("SELLPRICE").toDouble(), 3.0);
            // The fixture never fills the suggested price, so null proves that the refused update
            // did not compute one.
            QVERIFY(row.value("SUGGESTED").isNull());
            QCOMPARE(form->txtunitcost->text(), cost);
            QCOMPARE(form->txtmarkup->text(), markup);
        } else {
            QCOMPARE(run.msgs.texts, QStringList{});
            QCOMPARE(row.value("UNITCOST").toDouble(), formCost);
            QCOMPARE(row.value("SELLPRICE").toDouble(), formSell);
            QCOMPARE(row.value("SUGGESTED").toDouble(), formSuggested);
            QCOMPARE(row.value("PROFIT").toDouble(), formProfit);
            QCOMPARE(row.value("MARGIN").toDouble(), formMargin);
            QVERIFY(!row.value("SUGGESTED").isNull() && !row.value("SELLPRICE").isNull());
            // The boxes hold what was stored: a box without a number shows 0.
            for (auto [box, expected] : {std::pair{form->txtunitcost, formCost}, std::pair{form->txtsellprice, formSell}}) {
                QVERIFY(box->isNumeric());
                QCOMPARE(box->number(), expected);
            }
            // Only the empty cost gets this far, since "abc" was refused above. The box must now
            // show the 0 that was stored instead of staying blank.
            if (!qm::fmt::isNumeric(cost))
                QCOMPARE(form->txtunitcost->text(), QStringLiteral("0.00"));
            // Each box has its own number format, so the expected text is built from the unrounded
            // figure with that format.
            QCOMPARE(form->txtsuggested->text(), qm::fmt::formatNumber(formSuggested, qm::fmt::Money));
            QCOMPARE(form->txtprofit->text(), qm::fmt::formatNumber(formProfit, qm::fmt::Money6));
            QCOMPARE(form->txtmargin->text(), qm::fmt::formatNumber(formMargin, qm::fmt::Fraction));
        }
    }

    // The inventory list: the row holds the other two entries; the user types
    // the third into its cell.
    {
        QFETCH(QString, listMessage);
        QFETCH(double, listSell);
        QFETCH(double, listSuggested);
        QFETCH(double, listProfit);
        QFETCH(double, listMargin);
        InventFixture fx;
        const QStringList typed{cost, markup, sell};
        // Turns the grid column into an index from 0 to 2 into typed. This relies on unit cost,
        // markup and sell price being neighbouring columns in that order.
        const int edited = listColumn - FrmInventlst::ColUnitCost;
        QVariant initial[3];
        // The entry to be typed starts as null, so finding it in the table later can only be the
        // work of the edit.
        for (int i = 0; i < 3; ++i)
            initial[i] = i == edited ? QVariant() : stored(typed[i]);
        fx.add({QStringLiteral("A"), QStringLiteral("Item"), initial[0], initial[1], initial[2], {}, {}});
        Messages msgs;
        FrmInventlst list;
        const QString before = list.DBGrid1->model()->index(0, listColumn).data().toString();
        const bool accepted = list.DBGrid1->editCell(0, listColumn, typed[edited]);
        const QVariantMap row = fx.item(QStringLiteral("A"));
        if (!listMessage.isEmpty()) {
            QVERIFY(!accepted);
            QCOMPARE(msgs.texts, QStringList{listMessage});
            QCOMPARE(list.DBGrid1->model()->index(0, listColumn).data().toString(), before);
            // The record started without derived figures, so a null here shows that the refusal
            // came before any calculation.
            QVERIFY(row.value("SUGGESTED").isNull());                               // nothing stored, nothing recomputed
            QVERIFY(row.value(list.DBGrid1->columnDataField(listColumn)).isNull()); // the cell kept its empty value
            return;
        }
        QVERIFY(accepted);
        QCOMPARE(msgs.texts, QStringList{});
        QCOMPARE(row.value("SELLPRICE").toDouble(), listSell);
        QCOMPARE(row.value("SUGGESTED").toDouble(), listSuggested);
        QCOMPARE(row.value("PROFIT").toDouble(), listProfit);
        QCOMPARE(row.value("MARGIN").toDouble(), listMargin);
        // In the row with an empty sell price the record began with null, and an edit of the cost
        // alone must turn that into a stored 0.
        QVERIFY(!row.value("SELLPRICE").isNull()); // the sell price as taken is written back
        QVERIFY(row.value("INVENTCOST").isNull()); // a price change leaves the average cost alone
        // The grid shows the stored figures at once.
        QCOMPARE(list.DBGrid1->model()->index(0, FrmInventlst::ColSuggested).data().toString(),
                 qm::fmt::formatNumber(listSuggested, qm::fmt::Fixed));
    }
}

// The average cost is value / quantity, 100 / 8 = 12.5, and it is filled only for a quantity above
// zero.
void TestInventoryPricing::averageCost_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("listColumn");
    QTest::addColumn<double>("formQty");
    QTest::addColumn<double>("expected"); // the same in both windows

    const int q = FrmInventlst::ColInventQty, v = FrmInventlst::ColInventValue;
    QTest::newRow("100 over 8") << "8"
                                << "100" << v << 8. << 12.5;
    // Without the condition this would divide by zero; both windows store 0 instead.
    QTest::newRow("quantity 0") << "0"
                                << "100" << q << 0. << 0.;
    QTest::newRow("value 0") << "8"
                             << "0" << v << 8. << 0.;
    // The plain division would give 100 / -2 = -50, but a negative quantity yields 0.
    QTest::newRow("negative quantity") << "-2"
                                       << "100" << q << -2. << 0.;
    // The list user types the value here, not the quantity: an empty quantity cell would be
    // refused, while one that is already empty in the record counts as 0.
    QTest::newRow("quantity empty") << ""
                                    << "100" << v << 0. << 0.;
    // The quotient is stored unrounded, as 3.333..., and only its display is shortened.
    QTest::newRow("not rounded") << "3"
                                 << "10" << q << 3. << 10. / 3.;
}

void TestInventoryPricing::averageCost()
{
    QFETCH(QString, qty);
    QFETCH(QString, value);
    QFETCH(int, listColumn);
    QFETCH(double, formQty);
    QFETCH(double, expected);

    // The price entries are those of the worked example, so that nothing but quantity and value
    // varies between the rows.
    ThroughForm run(QStringLiteral("10"), QStringLiteral("0.2"), QStringLiteral("15"), qty, value);
    const QVariantMap &viaForm = run.row;
    FrmInvMt *form = run.form.get();
    QCOMPARE(run.msgs.texts, QStringList{});
    QCOMPARE(viaForm.value("INVENTQTY").toDouble(), formQty);
    QVERIFY(!viaForm.value("INVENTQTY").isNull()); // an empty box is stored as 0
    QCOMPARE(viaForm.value("INVENTCOST").toDouble(), expected);
    QCOMPARE(form->txtinventcost->text(), qm::fmt::formatNumber(expected, qm::fmt::Money));

    InventFixture fx;
    // Decides which of the two stock cells is typed. That one starts empty in the record, and the
    // other already holds its number.
    const bool qtyTyped = listColumn == FrmInventlst::ColInventQty;
    Item item{QStringLiteral("A"), QStringLiteral("Item"), 10.0, 0.2, 15.0, {}, {}};
    item.inventQty = qtyTyped ? QVariant() : stored(qty);
    item.inventValue = qtyTyped ? stored(value) : QVariant();
    fx.add(item);
    Messages msgs;
    FrmInventlst list;
    QVERIFY(list.DBGrid1->editCell(0, listColumn, qtyTyped ? qty : value));
    QCOMPARE(msgs.texts, QStringList{});
    const QVariantMap viaList = fx.item(QStringLiteral("A"));
    QCOMPARE(viaList.value("INVENTCOST").toDouble(), expected);
    // Needed beside the comparison because a null would also read as 0, the expected figure in
    // several rows.
    QVERIFY(!viaList.value("INVENTCOST").isNull());
    // The record has a cost, a markup and a sell price, so a suggested price could have been
    // computed; it stays null because only a stock cell was edited.
    QVERIFY(viaList.value("SUGGESTED").isNull()); // a stock change leaves the prices alone
}

QTEST_MAIN(TestInventoryPricing)
#include "tst_inventory_pricing.moc"
