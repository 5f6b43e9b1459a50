// The order line form of both order programs.
#include "orderlineform.h"
#include "ordertest.h"

#include <QPushButton>
#include <QTemporaryDir>

using namespace qmtest;
using qm::orders::OrderLineForm;
using qm::orders::OrderProgram;

namespace {

// Drives the order line form against a database and compares the fields it shows, the rows it
// stores and the messages it raises, for purchase and sales orders. A test builds Lines, which
// adds the header of order 1, may add lines through fx, and only then calls open(), because the
// form decides while opening whether it shows a line or starts adding one. Members are built in
// declaration order and destroyed in reverse: program needs fx.side, and the form goes before the
// program it was given.
struct Lines {
    OrderFixture fx;
    Messages msgs;
    OrderProgram program;
    std::unique_ptr<OrderLineForm> form;
    explicit Lines(bool sales) : fx(sales), program(fx.side)
    {
        fx.addHeader(QStringLiteral("1"), fx.side.typeCodes.first(), QStringLiteral("Acme Supply"));
    }
    OrderLineForm &open(const QString &orderNo = QStringLiteral("1"))
    {
        program.CurrentOrderNo = orderNo;
        form = std::make_unique<OrderLineForm>(program);
        form->show();
        // Delivers the pending show and focus events, so that tests can look at the focus widget
        // straight after open().
        QCoreApplication::processEvents();
        return *form;
    }
    QVariant line(double lineNo, const char *field)
    {
        // Column and table names cannot be bound as parameters, so they are put into the text;
        // only the line number is bound. The order number is not part of the condition, which
        // suffices while tests add lines to order 1 alone.
        return fx.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE LINENO = ?").arg(QString::fromLatin1(field), fx.side.lineTable),
                         {lineNo});
    }
};

} // namespace

class TestOrdersLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows added here are global data: Qt Test runs every test function once per row, also those
    // without a _data function of their own.
    void initTestCase_data() { qmtest::bothEngines(); }
    // Runs before each test function and data row, so the engine is chosen before a fixture is
    // built.
    void init() { qmtest::takeEngineOfRow(); }
    void lineNumberProposal_data();
    void lineNumberProposal();
    void orderWithoutLinesOpensAdding_data() { sides(); }
    void orderWithoutLinesOpensAdding();
    void lookupByCodeAndDescription_data() { sides(); }
    void lookupByCodeAndDescription();
    void unknownCodeChangesNothing();
    void storedValues_data();
    void storedValues();
    void blankItemCodeWarning_data() { sides(); }
    void blankItemCodeWarning();
    void checks_data();
    void checks();
    void moveStoresLineLeft_data() { sides(); }
    void moveStoresLineLeft();
    void deleteAsksNothingAndShowsPrevious();
    void nonNumericLineNumberRefusedByEngine();
    void loadStepsInSideOrder_data() { sides(); }
    void loadStepsInSideOrder();
};

void TestOrdersLines::lineNumberProposal_data()
{
    QTest::addColumn<QList<double>>("existing");
    QTest::addColumn<QString>("proposal");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("first line") << QList<double>{} << "10" << false;
    QTest::newRow("after 10 20 30") << QList<double>{10, 20, 30} << "40" << false;
    // The proposal is the last line's number plus 10, not the highest plus 10: 20 + 10 = 30, which
    // is already in use, so saving it must be refused.
    QTest::newRow("last in set order is 20") << QList<double>{10, 30, 20} << "30" << true;
}

void TestOrdersLines::lineNumberProposal()
{
    QFETCH(QList<double>, existing);
    QFETCH(QString, proposal);
    QFETCH(bool, duplicate);
    Lines l(false);
    for (double n : existing)
        l.fx.addLine(QStringLiteral("1"), n, 1.0, {}, 1.0, 1.0, QStringLiteral("HAM"));
    OrderLineForm &f = l.open();
    // An order without lines is already in add mode, where cmdAdd carries the caption Cancel, so
    // the click is only for orders that have lines.
    if (!existing.isEmpty())
        f.cmdAdd_Click();
    QCOMPARE(f.addmode, qint16(1));
    QCOMPARE(f.txtFields[0]->text(), QStringLiteral("1"));
    QCOMPARE(f.txtFields[1]->text(), proposal);
    f.txtitemcode->setText(QStringLiteral("HAM"));
    l.msgs.clear();
    f.cmdUpdate_Click();
    QCOMPARE(l.msgs.texts, duplicate ? QStringList{"Duplicated Line Number"} : QStringList{});
    // A refused duplicate leaves the form in add mode with the entry still open; a stored line
    // ends it.
    QCOMPARE(f.addmode, qint16(duplicate ? 1 : 0));
}

void TestOrdersLines::orderWithoutLinesOpensAdding()
{
    QFETCH(bool, sales);
    Lines l(sales);
    OrderLineForm &f = l.open();
    QCOMPARE(f.addmode, qint16(1));
    QCOMPARE(f.cmdAdd->text(), QStringLiteral("&Cancel"));
    QVERIFY(!f.Data1->isEnabled() && !f.cmdDelete->isEnabled() && !f.cmdRefresh->isEnabled() && !f.cmdClose->isEnabled());
    // The cast gives both arguments the same type, which QCOMPARE requires.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.txtOrderqty));
}

void TestOrdersLines::lookupByCodeAndDescription()
{
    QFETCH(bool, sales);
    Lines l(sales);
    OrderLineForm &f = l.open();
    f.txtOrderqty->setText(QStringLiteral("3"));
    // The code is typed in lower case and must still find the item.
    f.txtitemcode->setText(QStringLiteral("ham"));
    // Setting text by code moves no focus, so the handler is called directly.
    f.txtitemcode_LostFocus();
    QCOMPARE(f.DBCombo1->text(), QStringLiteral("Claw Hammer"));
    QCOMPARE(f.txtFields[6]->text(), QStringLiteral("16 oz"));
    QCOMPARE(f.txtFields[4]->text(), QStringLiteral("EA"));
    // The two sides take different unit figures from the same item; with quantity 3 the amount is
    // 3 × 20 = 60.00 for sales and 3 × 2.5 = 7.50 for purchases.
    QCOMPARE(f.MaskEdBox2->number(), sales ? 20.0 : 2.5);
    QCOMPARE(f.MaskEdBox3->text(), sales ? QStringLiteral("60.00") : QStringLiteral("7.50"));
    // By description: the combo's entry gives the item code as well.
    const int i = f.DBCombo1->findText(QStringLiteral("Quote Item"));
    // findText gives -1 when nothing matches; stopping here keeps a missing entry from showing up
    // as a confusing failure further down.
    QVERIFY(i >= 0);
    f.DBCombo1->setCurrentIndex(i);
    f.DBCombo1_Click();
    // The apostrophe in this code would break a lookup that pasted it unescaped into SQL text.
    QCOMPARE(f.txtitemcode->text(), QStringLiteral("Q'T"));
    QCOMPARE(f.txtFields[6]->text(), QString()); // an empty field copies as empty
    QCOMPARE(f.MaskEdBox2->number(), sales ? 4.0 : 1.333);
}

// A code that matches no item is no error: no message appears and what the user typed in the other
// fields stays.
void TestOrdersLines::unknownCodeChangesNothing()
{
    Lines l(false);
    OrderLineForm &f = l.open();
    f.txtFields[4]->setText(QStringLiteral("typed"));
    f.txtitemcode->setText(QStringLiteral("NOPE"));
    l.msgs.clear();
    f.txtitemcode_LostFocus();
    QVERIFY(l.msgs.texts.isEmpty());
    QCOMPARE(f.txtFields[4]->text(), QStringLiteral("typed"));
}

void TestOrdersLines::storedValues_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("taxable");
    QTest::addColumn<double>("storedQty");
    QTest::addColumn<double>("storedAmount");
    QTest::addColumn<QString>("shownAmount");
    QTest::addColumn<QString>("storedTaxable");
    // Only the display is rounded: 3 × 1.333 is stored as 3.999 and shown as 4.00. The lower-case
    // t is stored as T.
    QTest::newRow("no rounding") << "3"
                                 << "1.333"
                                 << "t" << 3.0 << 3.999 << "4.00"
                                 << "T";
    // An empty quantity counts as 0, so the amount is 0 × 12.50 = 0.
    QTest::newRow("empty quantity") << ""
                                    << "12.50"
                                    << "" << 0.0 << 0.0 << "0.00"
                                    << "";
    // The thousands separator is accepted on input and comes back in the shown amount: 1,200 ×
    // 2.50 = 3,000.00.
    QTest::newRow("thousands") << "1,200"
                               << "2.50"
                               << "T" << 1200.0 << 3000.0 << "3,000.00"
                               << "T";
}

void TestOrdersLines::storedValues()
{
    QFETCH(QString, qty);
    QFETCH(QString, cost);
    QFETCH(QString, taxable);
    QFETCH(double, storedQty);
    QFETCH(double, storedAmount);
    QFETCH(QString, shownAmount);
    QFETCH(QString, storedTaxable);
    Lines l(false);
    OrderLineForm &f = l.open();
    f.txtitemcode->setText(QStringLiteral("HAM"));
    f.txtOrderqty->setText(qty);
    f.MaskEdBox2->setText(cost);
    f.MaskEdBox3->setText(QStringLiteral("999")); // replaced by the computation
    f.txtFields[9]->setText(taxable);
    f.cmdUpdate_Click();
    QCOMPARE(f.addmode, qint16(0));
    // The new line is found under 10, the number proposed for the first line of an order.
    QCOMPARE(l.line(10, "ORDERQTY").toDouble(), storedQty);
    // QCOMPARE compares doubles with a small relative tolerance, so the product need not equal
    // 3.999 to the last bit, while a stored 4.00 would still fail.
    QCOMPARE(l.line(10, "EXTENDAMT").toDouble(), storedAmount);
    QCOMPARE(f.MaskEdBox3->text(), shownAmount);
    // A null and an empty QString compare equal, so this does not tell NULL from an empty text in
    // the column.
    QCOMPARE(l.line(10, "TAXABLE").toString(), storedTaxable);
    QCOMPARE(l.line(10, "ORDERNO").toString(), QStringLiteral("1"));
}

// On the purchase side a blank item code brings a warning, on the sales side nothing; in both
// cases the line is stored.
void TestOrdersLines::blankItemCodeWarning()
{
    QFETCH(bool, sales);
    Lines l(sales);
    OrderLineForm &f = l.open();
    f.txtOrderqty->setText(QStringLiteral("1"));
    l.msgs.clear();
    f.cmdUpdate_Click();
    const QStringList warning{"Blank Item Code will not post to Inventory?"};
    QCOMPARE(l.msgs.texts, sales ? QStringList{} : warning);
    QCOMPARE(l.fx.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(l.fx.side.lineTable)).toInt(), 1);
    // The warning comes again at every later check of that line.
    l.msgs.clear();
    f.cmdUpdate_Click();
    QCOMPARE(l.msgs.texts, sales ? QStringList{} : warning);
}

void TestOrdersLines::checks_data()
{
    QTest::addColumn<bool>("sales");
    QTest::addColumn<QString>("lineNo");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    for (bool sales : {false, true}) {
        const char *s = sales ? "sales" : "purchase";
        // The description is filled in, so the missing line number is the only thing to complain
        // about.
        QTest::addRow("%s line empty", s) << sales << ""
                                          << "x"
                                          << "Line No is a required field"
                                          << "txtFields(1)";
        // The limit is 40 characters: 41 is refused here and 40 passes in the next row. The
        // wording differs by side and is compared exactly, spelling included.
        QTest::addRow("%s desc 41", s) << sales << "10" << QString(41, QLatin1Char('d'))
                                       << (sales ? "Item Description 1 text is to long"
                                                 : "Item Description 1 text length is to long")
                                       << "DBCombo1";
        QTest::addRow("%s desc 40", s) << sales << "10" << QString(40, QLatin1Char('d')) << ""
                                       << "";
    }
}

void TestOrdersLines::checks()
{
    QFETCH(bool, sales);
    QFETCH(QString, lineNo);
    QFETCH(QString, desc);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Lines l(sales);
    OrderLineForm &f = l.open();
    f.txtitemcode->setText(QStringLiteral("HAM"));
    f.txtFields[1]->setText(lineNo);
    f.DBCombo1->setText(desc);
    l.msgs.clear();
    f.cmdUpdate_Click();
    QCOMPARE(l.msgs.texts, message.isEmpty() ? QStringList{} : QStringList{message});
    // Rows with an empty message expect acceptance, for which there is no error flag or focus to
    // compare.
    if (!message.isEmpty()) {
        QCOMPARE(f.dataerror, qint16(1));
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    }
}

void TestOrdersLines::moveStoresLineLeft()
{
    QFETCH(bool, sales);
    Lines l(sales);
    l.fx.addLine(QStringLiteral("1"), 10, 5.0, {}, 2.0, 2.5, QStringLiteral("HAM"));
    l.fx.addLine(QStringLiteral("1"), 20, 1.0, {}, 1.0, 1.0, QStringLiteral("HAM"));
    OrderLineForm &f = l.open();
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 1"));
    f.txtOrderqty->setText(QStringLiteral("4"));
    // No update is clicked: moving to another record must itself store the edited line.
    f.Data1->navigate(qm::ActionMoveNext);
    QCOMPARE(l.line(10, "ORDERQTY").toDouble(), 4.0);
    // The amount is computed again from the new quantity, 4 × 2.5 = 10.
    QCOMPARE(l.line(10, "EXTENDAMT").toDouble(), 10.0);
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 2"));
    QCOMPARE(f.txtFields[1]->text(), QStringLiteral("20"));
}

void TestOrdersLines::deleteAsksNothingAndShowsPrevious()
{
    Lines l(false);
    l.fx.addLine(QStringLiteral("1"), 10, 5.0, {}, 2.0, 2.5, QStringLiteral("HAM"));
    l.fx.addLine(QStringLiteral("1"), 20, 1.0, {}, 1.0, 1.0, QStringLiteral("HAM"));
    OrderLineForm &f = l.open();
    f.Data1->navigate(qm::ActionMoveLast);
    l.msgs.clear();
    f.cmdDelete_Click();
    QVERIFY(l.msgs.texts.isEmpty());
    QCOMPARE(f.txtFields[1]->text(), QStringLiteral("10"));
    f.cmdDelete_Click(); // the only line: no current record, nothing ends
    QCOMPARE(l.fx.scalar(QStringLiteral("SELECT COUNT(*) FROM PODET")).toInt(), 0);
    // With no line left there is no current record; the click must simply return.
    f.cmdDelete_Click();
}

// The form passes the text on and the engine refuses it. The error arrives as one message, nothing
// is stored, and the form stays in add mode.
void TestOrdersLines::nonNumericLineNumberRefusedByEngine()
{
    Lines l(false);
    OrderLineForm &f = l.open();
    f.txtitemcode->setText(QStringLiteral("HAM"));
    f.txtFields[1]->setText(QStringLiteral("ten"));
    l.msgs.clear();
    f.cmdUpdate_Click();
    QCOMPARE(l.msgs.texts.size(), 1);
    // Only the prefix is compared, since the rest may vary with the engine.
    QVERIFY(l.msgs.texts.first().startsWith(QStringLiteral("Data error:")));
    QCOMPARE(f.addmode, qint16(1));
    QCOMPARE(l.fx.scalar(QStringLiteral("SELECT COUNT(*) FROM PODET")).toInt(), 0);
}

void TestOrdersLines::loadStepsInSideOrder()
{
    // Where no database is found the item list fails to open; the state of the
    // order number box at that moment shows which load steps came before it.
    QFETCH(bool, sales);
    // Declared before elsewhere, so the directory is removed only after the InDir object that uses
    // it is gone.
    QTemporaryDir empty;
    InDir elsewhere(empty.path());
    OrderProgram program(sideOf(sales));
    QStringList texts;
    bool orderBoxEnabled = false;
    // The message comes up while the form's constructor is still running, so f cannot be used yet;
    // the box is looked up by object name among all widgets instead.
    qm::setMessageAnswerer([&](const qm::MessageRequest &r) {
        texts << r.text;
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("txtFields(0)"))
                orderBoxEnabled = w->isEnabled();
        return QMessageBox::Ok;
    });
    OrderLineForm f(program);
    // The answerer holds references to locals of this function and must not stay installed after
    // it returns.
    qm::setMessageAnswerer({});
    QCOMPARE(texts.size(), 1);
    QVERIFY(texts.first().startsWith(QStringLiteral("Data error:")));
    // On the purchase side the box is already disabled when opening the items fails; on the sales
    // side it is still enabled.
    QCOMPARE(orderBoxEnabled, sales); // the sales form disables it after opening the items
    // Loading goes on after the failure: the box ends up disabled on both sides, and Data1 has its
    // database name but no record source.
    QVERIFY(!f.txtFields[0]->isEnabled());
    QCOMPARE(f.Data1->databaseName(), qm::Database::defaultPath());
    QVERIFY(f.Data1->recordSource().isEmpty());
}

// The generated moc file is included below because the Q_OBJECT class is defined in this source
// file, not in a header.
QTEST_MAIN(TestOrdersLines)
#include "tst_orders_lines.moc"
