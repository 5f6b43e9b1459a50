// The order windows driven as a user drives them: buttons and arrows clicked,
// text typed into the boxes and left with Tab, grid cells edited with F2 and
// Enter. Every case reads back what the file holds afterwards.
//
// A case is a list of steps in a small script language:
//   Add Cancel Update Refresh Close Delete Items   click that button
//   First Previous Next Last                       click that arrow
//   Box=text                                       type text into a box, then Tab
//   Box:=text                                      type text into a box and stay there
//   Alt+U                                          press a shortcut where the focus is
//   Cell r,c=text                                  edit a cell of the lines grid
// and a list of expectations:
//   no.FIELD=value        the header of order no holds value in FIELD
//   no/line.FIELD=value   the line of that order holds value in FIELD
//   #control=text         a control of the window shows text
//   grid=a;b              the lines grid shows these "line:amount" rows
//   open=form             the window that is open at the end
// "$T" stands for the side's first type code, "$PARTY" for its party check's
// message, "$PRICE" for its price box's name, "$D" for today's date;
// PARTYCODE and PARTYNAME name the side's party fields.
#include "frmsearch.h"
#include "orderheaderform.h"
#include "orderlineform.h"
#include "orderlistform.h"
#include "ordertest.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace qmtest;
using qm::orders::OrderHeaderForm;
using qm::orders::OrderLineForm;
using qm::orders::OrderListForm;
using qm::orders::OrderProgram;

namespace {

struct Session {
    OrderFixture fx;
    Messages msgs;
    OrderProgram program;
    explicit Session(bool sales) : fx(sales), program(fx.side) {}

    QString expand(QString s) const
    {
        s.replace(QStringLiteral("$T"), fx.side.typeCodes.first());
        s.replace(QStringLiteral("$PARTY"), fx.side.partyRequiredMessage);
        s.replace(QStringLiteral("$PRICE"), fx.side.priceLabel.chopped(1));
        s.replace(QStringLiteral("$D"), qm::fmt::todayShortDate());
        return s;
    }
    QStringList expand(const QStringList &l) const
    {
        QStringList out;
        for (const QString &s : l)
            out << expand(s);
        return out;
    }

    // Two orders: 1 with a taxable line of 100.00 and its charges, 2 with
    // an untaxed line of 50.00; their item code is no item's, so that leaving
    // the code box looks nothing up.
    void twoOrders()
    {
        const QString t = fx.side.typeCodes.first();
        fx.exec(QStringLiteral("INSERT INTO %1 (ORDERNO, ORDERDATE, ORDERTYPE, %2, %3, SHIPTONAME, SHIPTOCODE, TAXRATE, "
                               "MISCAMOUNT, SHIPPING) VALUES (?,?,?,?,?,?,?,?,?,?)")
                    .arg(fx.side.headerTable, fx.side.partyNameField, fx.side.partyCodeField),
                {QStringLiteral("1"), QStringLiteral("2026-01-15"), t, QStringLiteral("Acme Supply"), QStringLiteral("P1"),
                 QStringLiteral("Acme Supply"), QStringLiteral("P1"), 0.08, 2.0, 7.5});
        fx.exec(QStringLiteral("INSERT INTO %1 (ORDERNO, ORDERDATE, ORDERTYPE, %2, %3, SHIPTONAME, SHIPTOCODE, TAXRATE) "
                               "VALUES (?,?,?,?,?,?,?,?)")
                    .arg(fx.side.headerTable, fx.side.partyNameField, fx.side.partyCodeField),
                {QStringLiteral("2"), QStringLiteral("2026-01-16"), t, QStringLiteral("O'Neil Hardware"), QStringLiteral("P2"),
                 QStringLiteral("O'Neil Hardware"), QStringLiteral("P2"), 0.08});
        fx.addLine(QStringLiteral("1"), 10, 100.0, QStringLiteral("T"), 4.0, 25.0, QStringLiteral("X1"));
        fx.addLine(QStringLiteral("2"), 10, 50.0, QString(), 2.0, 25.0, QStringLiteral("X1"));
    }
};

void activate(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCoreApplication::processEvents(); // the form's activation
}

// Types text into a box as a user does: into the box, all of it replaced,
// then Tab to the next control.
void typeInto(QWidget *box, const QString &text, bool thenTab = true)
{
    box->setFocus(Qt::MouseFocusReason);
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    if (!text.isEmpty())
        QTest::keyClicks(target, text);
    if (thenTab)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target, Qt::Key_Tab);
}

// Edits a grid cell: the cell made current, F2, the text typed, Enter.
void editCell(qm::BoundGrid *grid, int r, int c, const QString &text)
{
    QTableView *view = grid->view();
    view->setFocus(Qt::MouseFocusReason);
    view->setCurrentIndex(view->model()->index(r, c));
    QTest::keyClick(view, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != view);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits the editor after the key
}

QWidget *boxOf(QWidget *form, const QString &name)
{
    // Short names for the boxes a script types into.
    static const QHash<QString, QString> header{
        {QStringLiteral("No"), QStringLiteral("txtfields(0)")},     {QStringLiteral("Date"), QStringLiteral("txtfields(1)")},
        {QStringLiteral("Type"), QStringLiteral("Combo1")},         {QStringLiteral("Party"), QStringLiteral("DBCombo1")},
        {QStringLiteral("ShipTo"), QStringLiteral("DBCombo2")},     {QStringLiteral("Tax"), QStringLiteral("MaskEdBox1(5)")},
        {QStringLiteral("Misc"), QStringLiteral("MaskEdBox1(3)")},  {QStringLiteral("Ship"), QStringLiteral("MaskEdBox1(4)")},
        {QStringLiteral("Qty"), QStringLiteral("txtOrderqty")},     {QStringLiteral("Cost"), QStringLiteral("MaskEdBox2")},
        {QStringLiteral("Amount"), QStringLiteral("MaskEdBox3")},   {QStringLiteral("Item"), QStringLiteral("txtitemcode")},
        {QStringLiteral("LineNo"), QStringLiteral("txtFields(1)")},
    };
    return form->findChild<QWidget *>(header.value(name, name));
}

QString shownText(QWidget *w)
{
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    return {};
}

// Runs one step on a record form; false when the step names nothing there.
bool runStep(qm::RecordForm *form, const QString &step)
{
    static const QHash<QString, QString> buttons{
        {QStringLiteral("Add"), QStringLiteral("cmdAdd")},
        {QStringLiteral("Cancel"), QStringLiteral("cmdAdd")},
        {QStringLiteral("Update"), QStringLiteral("cmdUpdate")},
        {QStringLiteral("Refresh"), QStringLiteral("cmdRefresh")},
        {QStringLiteral("Close"), QStringLiteral("cmdClose")},
        {QStringLiteral("Delete"), QStringLiteral("cmdDelete")},
        {QStringLiteral("Items"), QStringLiteral("CmdItemsOrdered")},
    };
    static const QHash<QString, QString> arrows{
        {QStringLiteral("First"), QStringLiteral("navFirst")},
        {QStringLiteral("Previous"), QStringLiteral("navPrev")},
        {QStringLiteral("Next"), QStringLiteral("navNext")},
        {QStringLiteral("Last"), QStringLiteral("navLast")},
    };
    if (buttons.contains(step)) {
        auto *b = form->findChild<QPushButton *>(buttons.value(step));
        if (!b || !b->isEnabled())
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
    }
    if (arrows.contains(step)) {
        auto *b = form->findChild<QToolButton *>(arrows.value(step));
        if (!b || !b->isEnabled())
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
    }
    static const QRegularExpression cell(QStringLiteral("^Cell (\\d+),(\\d+)=(.*)$"));
    if (const auto m = cell.match(step); m.hasMatch()) {
        auto *grid = form->findChild<qm::BoundGrid *>(QStringLiteral("DBGrid1"));
        if (!grid)
            return false;
        editCell(grid, m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3));
        return true;
    }
    if (step.startsWith(QStringLiteral("Alt+")) && step.size() == 5) {
        // A button's shortcut clicks it where the focus is: no box is left.
        // (The test platform delivers no mnemonics, so the click is made as
        // the shortcut makes it.)
        const QString mnemonic = QLatin1Char('&') + step.at(4);
        for (auto *b : form->findChildren<QPushButton *>())
            if (b->text().contains(mnemonic, Qt::CaseInsensitive) && b->isEnabled()) {
                QWidget *before = QApplication::focusWidget();
                b->click();
                return QApplication::focusWidget() == before || !form->isVisible();
            }
        return false;
    }
    const qsizetype eq = step.indexOf(QLatin1Char('='));
    const bool stay = eq > 0 && step.at(eq - 1) == QLatin1Char(':');
    QWidget *box = eq > 0 ? boxOf(form, step.left(stay ? eq - 1 : eq)) : nullptr;
    if (!box)
        return false;
    typeInto(box, step.mid(eq + 1), !stay);
    return true;
}

void runSteps(qm::RecordForm *form, const QStringList &steps)
{
    for (const QString &step : steps)
        QVERIFY2(runStep(form, step), qPrintable(QStringLiteral("step not possible: ") + step));
}

// Runs the steps on the next modal window of type T as soon as it is up,
// from inside its modal loop; whatever the steps leave open is closed by its
// close box, so that a failing case never hangs.
template <typename T>
void whenModal(std::function<void(T *)> steps, bool *ran)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QDeadlineTimer deadline(3000); // no window: the case fails, the timer goes
    QObject::connect(timer, &QTimer::timeout, timer, [timer, steps, ran, deadline] {
        if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        QCoreApplication::processEvents(); // the window's activation
        steps(w);
        *ran = true;
        if (w->isVisible())
            w->close();
    });
    timer->start();
}

QString gridRows(qm::BoundGrid *grid)
{
    QStringList rows;
    auto *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        rows << m->data(m->index(r, 0), Qt::DisplayRole).toString() + QLatin1Char(':')
                    + m->data(m->index(r, 6), Qt::DisplayRole).toString();
    return rows.join(QLatin1Char(';'));
}

void checkExpectations(Session &s, QWidget *form, const QStringList &expect)
{
    static const QRegularExpression stored(QStringLiteral("^([^./#=]+)(?:/([0-9]+))?\\.([A-Z]+)=(.*)$"));
    for (const QString &e : expect) {
        if (const auto m = stored.match(e); m.hasMatch()) {
            const bool line = !m.captured(2).isEmpty();
            const QString sql =
                line ? QStringLiteral("SELECT %1 FROM %2 WHERE ORDERNO = ? AND LINENO = ?").arg(m.captured(3), s.fx.side.lineTable)
                     : QStringLiteral("SELECT %1 FROM %2 WHERE ORDERNO = ?").arg(m.captured(3), s.fx.side.headerTable);
            QVariantList args{m.captured(1)};
            if (line)
                args << m.captured(2).toDouble();
            const QVariant v = s.fx.scalar(sql, args);
            QString got = v.toString();
            if (v.typeId() == QMetaType::Double)
                got = QString::number(v.toDouble(), 'g', 15);
            QCOMPARE(e.left(e.indexOf(QLatin1Char('=')) + 1) + got, e);
        } else if (e.startsWith(QLatin1Char('#'))) {
            const qsizetype eq = e.indexOf(QLatin1Char('='));
            QWidget *w = form->findChild<QWidget *>(e.mid(1, eq - 1));
            QVERIFY2(w, qPrintable(e));
            QCOMPARE(e.left(eq + 1) + shownText(w), e);
        } else if (e.startsWith(QStringLiteral("grid="))) {
            auto *grid = form->findChild<qm::BoundGrid *>(QStringLiteral("DBGrid1"));
            QVERIFY(grid);
            QCOMPARE(QStringLiteral("grid=") + gridRows(grid), e);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown expectation ") + e));
        }
    }
}

// Adds one table row per side; the sides differ only in data.
void bothSides(const char *name, const QStringList &steps, const QStringList &messages, const QStringList &expect)
{
    for (bool sales : {false, true})
        QTest::addRow("%s: %s", sales ? "sales" : "purchase", name) << sales << steps << messages << expect;
}

void scriptColumns()
{
    QTest::addColumn<bool>("sales");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("expect");
}

} // namespace

class TestOrdersSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstOrderOfAnEmptyTable_data();
    void firstOrderOfAnEmptyTable();
    void headerScripts_data();
    void headerScripts();
    void lineFormScripts_data();
    void lineFormScripts();
    void captionsWholeAndClear_data();
    void captionsWholeAndClear();
};

void TestOrdersSession::firstOrderOfAnEmptyTable_data()
{
    QTest::addColumn<bool>("sales");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("listed"); // order numbers in the list afterwards
    for (bool sales : {false, true}) {
        const char *s = sales ? "sales" : "purchase";
        const QStringList save{"No=F1", "Type=$T", "Party=Acme Supply", "ShipTo=O'Neil Hardware", "Update", "Close"};
        QTest::addRow("%s: click", s) << sales << "click" << save << "F1";
        QTest::addRow("%s: double click", s) << sales << "double click" << save << "F1";
        QTest::addRow("%s: Enter", s) << sales << "Enter" << save << "F1";
        QTest::addRow("%s: Cancel", s) << sales << "click" << QStringList{"No=F1", "Cancel"} << "";
        QTest::addRow("%s: Cancel then again", s) << sales << "click" << QStringList{"Cancel"} << "";
    }
}

void TestOrdersSession::firstOrderOfAnEmptyTable()
{
    // A new database, or one whose orders were all deleted: the empty list
    // is the only way to the first order.
    QFETCH(bool, sales);
    QFETCH(QString, gesture);
    QFETCH(QStringList, steps);
    QFETCH(QString, listed);
    Session s(sales);
    OrderListForm list(s.program);
    activate(&list);
    QCOMPARE(list.DBGrid1->model()->rowCount(), 0);

    bool ran = false;
    qint16 addingAtStart = 0;
    whenModal<OrderHeaderForm>(
        [&](OrderHeaderForm *h) {
            addingAtStart = h->addmode;
            runSteps(h, s.expand(steps));
        },
        &ran);
    QTableView *view = list.DBGrid1->view();
    if (gesture == QLatin1String("click"))
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(50, 40));
    else if (gesture == QLatin1String("double click"))
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(50, 40));
    else
        QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(ran);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(addingAtStart, qint16(1));
    QCOMPARE(s.msgs.texts, QStringList{});
    QStringList shown;
    for (int r = 0; r < list.DBGrid1->model()->rowCount(); ++r)
        shown << list.DBGrid1->model()->data(list.DBGrid1->model()->index(r, 0), Qt::DisplayRole).toString();
    QCOMPARE(shown.join(QLatin1Char(',')), listed);
    if (!listed.isEmpty()) {
        QCOMPARE(s.fx.header(QStringLiteral("F1"), s.fx.side.partyCodeField).toString(), QStringLiteral("P1"));
        QCOMPARE(s.fx.header(QStringLiteral("F1"), QStringLiteral("SHIPTOCODE")).toString(), QStringLiteral("P2"));
    }
    // The empty list still opens the form again after a Cancel.
    if (listed.isEmpty()) {
        ran = false;
        whenModal<OrderHeaderForm>([&](OrderHeaderForm *h) { addingAtStart = h->addmode; }, &ran);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(50, 40));
        QTRY_VERIFY(ran);
        QCOMPARE(addingAtStart, qint16(1));
    }
}

void TestOrdersSession::headerScripts_data()
{
    scriptColumns();
    // Party codes follow the name typed, whatever went before.
    bothSides("codes after add, cancel, add and six refusals",
              {"Add", "Cancel", "Add", "Update", "No=1", "Date=", "Update", "Date=$D", "Type=XX", "Update", "Type=$T", "Update",
               "Party=Acme Supply", "Update", "ShipTo=O'Neil Hardware", "Update", "No=P4", "Update"},
              {"Order No is a required field", "Order Date is a required field", "Invalid Order Type Code", "$PARTY",
               "Ship To is a required field", "Duplicated Order Number"},
              {"P4.PARTYCODE=P1", "P4.SHIPTOCODE=P2", "P4.PARTYNAME=Acme Supply", "P4.SHIPTONAME=O'Neil Hardware"});
    bothSides("codes of a second order with the same names",
              {"Add", "No=P4", "Type=$T", "Party=Acme Supply", "Update", "ShipTo=O'Neil Hardware", "Update", "Add", "No=P5",
               "Type=$T", "Party=Acme Supply", "ShipTo=O'Neil Hardware", "Update"},
              {"Ship To is a required field"}, {"P4.PARTYCODE=P1", "P4.SHIPTOCODE=P2", "P5.PARTYCODE=P1", "P5.SHIPTOCODE=P2"});
    bothSides("codes of other names after a duplicate number",
              {"Add", "No=1", "Type=$T", "Party=Acme Supply", "ShipTo=Acme Supply", "Update", "No=P6", "Party=O'Neil Hardware",
               "ShipTo=O'Neil Hardware", "Update"},
              {"Duplicated Order Number"}, {"P6.PARTYCODE=P2", "P6.SHIPTOCODE=P2"});
    bothSides("codes of names changed on an existing order", {"Party=O'Neil Hardware", "ShipTo=O'Neil Hardware", "Update"}, {},
              {"1.PARTYCODE=P2", "1.SHIPTOCODE=P2"});
    bothSides("codes of names typed and stored by the shortcut", {"Party=Acme Supply", "ShipTo:=O'Neil Hardware", "Alt+U"}, {},
              {"1.SHIPTONAME=O'Neil Hardware", "1.SHIPTOCODE=P2", "1.PARTYCODE=P1"});
    bothSides("a name in another letter case", {"Party=acme supply", "Update"}, {}, {"1.PARTYCODE=P1"});
    bothSides("a name not in the list has no code", {"Party=Nobody", "Update"}, {}, {"1.PARTYCODE=", "1.PARTYNAME=Nobody"});

    // The grid and the totals follow the header on screen after a refused move.
    bothSides("lines after a refused move", {"ShipTo=", "Next"}, {"Ship To is a required field"},
              {"#txtfields(0)=2", "grid=10:50.00", "1.SHIPTONAME=Acme Supply"});
    bothSides("totals after a refused move", {"ShipTo=", "Next", "Update"}, {"Ship To is a required field"},
              {"2.ORDERTOTAL=50", "2.TAXABLETOTAL=0", "1/10.EXTENDAMT=100"});
    bothSides("a grid edit after a refused move", {"ShipTo=", "Next", "Cell 0,2=3", "Update"}, {"Ship To is a required field"},
              {"2/10.ORDERQTY=3", "2/10.EXTENDAMT=75", "1/10.ORDERQTY=4", "1/10.EXTENDAMT=100", "2.ORDERTOTAL=75"});

    // Number boxes refuse what is no finite number, keep it, store nothing.
    bothSides("tax rate abc", {"Tax=abc", "Update"}, {"Tax Rate must be a number."},
              {"#MaskEdBox1(5)=abc", "1.TAXRATE=0.08", "1.SALESTAX="});
    bothSides("miscellaneous NaN", {"Misc=NaN", "Update"}, {"Miscellaneous Charges must be a number."},
              {"#MaskEdBox1(3)=NaN", "1.MISCAMOUNT=2"});
    bothSides("shipping inf", {"Ship=inf", "Close"}, {"Shipping Charges must be a number."},
              {"#MaskEdBox1(4)=inf", "1.SHIPPING=7.5"});
    bothSides("shipping beyond the range", {"Ship=1e309", "Refresh"}, {"Shipping Charges must be a number."},
              {"#MaskEdBox1(4)=1e309", "1.SHIPPING=7.5"});
    bothSides("tax rate abc on a move", {"Tax=abc", "Next"}, {"Tax Rate must be a number."}, {"1.TAXRATE=0.08"});
    bothSides("shipping abc before the lines", {"Ship=abc", "Items"}, {"Shipping Charges must be a number."},
              {"#MaskEdBox1(4)=abc", "1.SHIPPING=7.5"});
    bothSides("charges whose sum overflows", {"Misc=1e308", "Ship=1e308", "Update"}, {"Shipping Charges is too large."},
              {"1.MISCAMOUNT=2", "1.SHIPPING=7.5", "#txtGrandtotal=9.50"});
    bothSides("tax rate whose tax overflows", {"Tax=1e308", "Update"}, {"Tax Rate is too large."},
              {"1.TAXRATE=0.08", "1.SALESTAX="});
    bothSides("empty charges still store 0", {"Ship=", "Misc=", "Tax=", "Update"}, {},
              {"1.SHIPPING=0", "1.MISCAMOUNT=0", "1.TAXRATE=0", "1.SALESTAX=0", "1.ORDERTOTAL=100"});
    bothSides("a grid quantity that is no number", {"Cell 0,2=inf"}, {"Quantity Ordered must be numeric"},
              {"1/10.ORDERQTY=4", "1/10.EXTENDAMT=100"});
    bothSides("a grid quantity whose amount overflows", {"Cell 0,5=1e300", "Cell 0,2=1e300"}, {"Quantity is too large."},
              {"1/10.ORDERQTY=4", "1/10.ITEMPRICE=1e+300", "1/10.EXTENDAMT=4e+300"});

    // The computed boxes show what was stored.
    bothSides("computed boxes after an update", {"Tax=0.0825", "Update"}, {},
              {"1.SALESTAX=8.25", "#MaskEdBox1(2)=8.25", "#MaskEdBox1(0)=100.00", "#MaskEdBox1(1)=100.00", "#txtGrandtotal=117.75"});
}

void TestOrdersSession::headerScripts()
{
    QFETCH(bool, sales);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, expect);
    Session s(sales);
    s.twoOrders();
    s.program.CurrentOrderNo = QStringLiteral("1");
    OrderHeaderForm form(s.program);
    // No line form in these cases: Items must not get as far as opening it.
    bool linesOpened = false;
    form.setLineFormOpener([&](OrderHeaderForm *) { linesOpened = true; });
    activate(&form);
    runSteps(&form, s.expand(steps));
    QCOMPARE(s.msgs.texts, s.expand(messages));
    QVERIFY(!linesOpened);
    QStringList e = s.expand(expect);
    for (QString &x : e) {
        x.replace(QStringLiteral(".PARTYCODE="), QLatin1Char('.') + s.fx.side.partyCodeField + QLatin1Char('='));
        x.replace(QStringLiteral(".PARTYNAME="), QLatin1Char('.') + s.fx.side.partyNameField + QLatin1Char('='));
    }
    checkExpectations(s, &form, e);
}

void TestOrdersSession::lineFormScripts_data()
{
    scriptColumns();
    // Leaving the line form when it has no line on screen.
    bothSides("close after deleting the only line", {"Delete", "Close"}, {},
              {"open=header", "1.ORDERTOTAL=0", "1.SALESTAX=0", "grid="});
    bothSides("close after cancel on an order without lines", {"Delete", "Close", "Items", "Cancel", "Close"}, {},
              {"open=header", "1.ORDERTOTAL=0"});
    // A line still on screen is checked on Close as before.
    bothSides("close with an emptied line number", {"LineNo=", "Close"}, {"Line No is a required field"},
              {"open=lines", "1/10.ORDERQTY=4"});

    // Number boxes of the line form.
    bothSides("quantity abc", {"Qty=abc", "Update"}, {"Quantity must be a number."},
              {"#txtOrderqty=abc", "1/10.ORDERQTY=4", "1/10.EXTENDAMT=100"});
    bothSides("quantity NaN on close", {"Qty=NaN", "Close"}, {"Quantity must be a number."},
              {"open=lines", "1/10.ORDERQTY=4", "1/10.EXTENDAMT=100"});
    bothSides("price inf", {"Cost=inf", "Update"}, {"$PRICE must be a number."},
              {"#MaskEdBox2=inf", "1/10.ITEMPRICE=25", "1/10.EXTENDAMT=100"});
    bothSides("amount beyond the range", {"Amount=1e309", "Update"}, {"Extended Amount must be a number."}, {"1/10.EXTENDAMT=100"});
    bothSides("amount that overflows", {"Qty=1e200", "Cost=1e200", "Update"}, {"Quantity is too large."},
              {"1/10.ORDERQTY=4", "1/10.EXTENDAMT=100"});
    bothSides("empty quantity is 0", {"Qty=", "Update"}, {}, {"1/10.ORDERQTY=0", "1/10.EXTENDAMT=0"});
    bothSides("a good quantity", {"Qty=6", "Close"}, {}, {"open=header", "1/10.EXTENDAMT=150", "1.ORDERTOTAL=150"});
}

void TestOrdersSession::lineFormScripts()
{
    QFETCH(bool, sales);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, expect);
    Session s(sales);
    s.twoOrders();
    s.program.CurrentOrderNo = QStringLiteral("1");
    OrderHeaderForm header(s.program);
    activate(&header);

    // The steps up to each "Items" run on the line form opened by the header's
    // Items Ordered button; the form is left as the steps leave it.
    QStringList lineSteps = s.expand(steps);
    QString openAtEnd = QStringLiteral("header");
    QStringList linesShown;
    std::function<void()> openLines = [&] {
        bool ran = false;
        whenModal<OrderLineForm>(
            [&](OrderLineForm *lines) {
                while (!lineSteps.isEmpty()) {
                    const QString step = lineSteps.takeFirst();
                    if (step == QLatin1String("Items")) {
                        // Back in the header: run Items there, which opens a new line form.
                        lineSteps.prepend(step);
                        break;
                    }
                    QVERIFY2(runStep(lines, step), qPrintable(QStringLiteral("step not possible: ") + step));
                }
                if (lines->isVisible()) {
                    openAtEnd = QStringLiteral("lines");
                    checkExpectations(s, lines, [&] {
                        QStringList own;
                        for (const QString &e : s.expand(expect))
                            if (e.startsWith(QLatin1Char('#')))
                                own << e;
                        return own;
                    }());
                }
            },
            &ran);
        QTest::mouseClick(header.CmdItemsOrdered, Qt::LeftButton);
        QVERIFY(ran);
    };
    openLines();
    while (!lineSteps.isEmpty() && lineSteps.first() == QLatin1String("Items")) {
        lineSteps.removeFirst();
        openAtEnd = QStringLiteral("header");
        openLines();
    }
    QCOMPARE(s.msgs.texts, s.expand(messages));
    QStringList rest;
    for (const QString &e : s.expand(expect)) {
        if (e.startsWith(QStringLiteral("open=")))
            QCOMPARE(QStringLiteral("open=") + openAtEnd, e);
        else if (!e.startsWith(QLatin1Char('#')))
            rest << e;
    }
    checkExpectations(s, &header, rest);
}

void TestOrdersSession::captionsWholeAndClear_data()
{
    QTest::addColumn<bool>("sales");
    QTest::addColumn<QString>("window");
    for (bool sales : {false, true})
        for (const char *w : {"header", "lines", "search"})
            QTest::addRow("%s %s", sales ? "sales" : "purchase", w) << sales << QString::fromLatin1(w);
}

void TestOrdersSession::captionsWholeAndClear()
{
    // Every caption shows its whole text, inside the window, and keeps a
    // little room from every control beside it.
    QFETCH(bool, sales);
    QFETCH(QString, window);
    Session s(sales);
    s.twoOrders();
    s.program.CurrentOrderNo = QStringLiteral("1");
    std::unique_ptr<QWidget> w;
    qm::Condition filter = s.fx.side.allRows();
    if (window == QLatin1String("header"))
        w = std::make_unique<OrderHeaderForm>(s.program);
    else if (window == QLatin1String("lines"))
        w = std::make_unique<OrderLineForm>(s.program);
    else
        w = std::make_unique<qm::FrmSearch>(*s.fx.side.search, filter);
    activate(w.get());
    const QRect inside = w->rect();
    const QList<QWidget *> controls = w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    auto visible = [&](QWidget *c) { return c->isVisible() && !qobject_cast<QLabel *>(c); };
    for (QLabel *l : w->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (!l->isVisible())
            continue;
        const QString name = l->text();
        QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(name + QStringLiteral(" is cut")));
        QVERIFY2(inside.contains(l->geometry()), qPrintable(name + QStringLiteral(" leaves the window")));
        const QRect room = l->geometry().adjusted(-2, 0, 2, 0);
        for (QWidget *c : controls)
            if (visible(c))
                QVERIFY2(!room.intersects(c->geometry()), qPrintable(name + QStringLiteral(" touches ") + c->objectName()));
    }
    for (QPushButton *b : w->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
        QString text = b->text();
        text.remove(QLatin1Char('&'));
        QVERIFY2(b->fontMetrics().horizontalAdvance(text) + 8 <= b->width(), qPrintable(text + QStringLiteral(" is cut")));
        QVERIFY2(inside.contains(b->geometry()), qPrintable(text + QStringLiteral(" leaves the window")));
        for (QWidget *c : controls)
            if (c != b && visible(c))
                QVERIFY2(!b->geometry().intersects(c->geometry()),
                         qPrintable(text + QStringLiteral(" overlaps ") + c->objectName()));
    }
}

QTEST_MAIN(TestOrdersSession)
#include "tst_orders_session.moc"
