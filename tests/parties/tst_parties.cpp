// The customer and vendor lists: the cell checks of both sides, new rows and
// addmode, the duplicate Id the table's key refuses, search and sort, delete,
// close, captions, layout and the cursor.
#include "busycursor.h"
#include "fixture.h"
#include "gridkeys.h"
#include "messagebox.h"
#include "partylistform.h"
#include "sortindex.h"
#include "twips.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using namespace qmtest;
using qm::parties::PartyListForm;
using qm::parties::PartyProgram;
using qm::parties::PartySide;

namespace {

// Collects the text and title of each message the program raises while this object lives, and
// answers OK at once, so a refused edit can't stop a test at a modal box. The handler captures
// this, so the object must stay where it was built; a copy would leave the handler filling the
// first one.
struct Messages {
    QStringList texts;
    QStringList titles;
    Messages()
    {
        qm::setMessageAnswerer([this](const qm::MessageRequest &r) {
            texts << r.text;
            titles << r.title;
            return QMessageBox::Ok;
        });
    }
    // The handler holds a pointer to this object, so it is replaced with an empty one before the
    // lists go away.
    ~Messages() { qm::setMessageAnswerer({}); }
};

const PartySide &sideOf(bool vendor) { return vendor ? qm::parties::vendorSide() : qm::parties::customerSide(); }

void sides()
{
    QTest::addColumn<bool>("vendor");
    QTest::newRow("customer") << false;
    QTest::newRow("vendor") << true;
}

// Four parties on one side, in a working folder of their own.
struct PartyList {
    // Member order matters. The fixture's folder must exist before cwd enters it, and program
    // needs side. Destruction runs backwards, so the form goes before the program it was given,
    // and the message handler is still in place while the form closes.
    Fixture fx;
    InDir cwd{fx.dir.path()};
    const PartySide &side;
    Messages msgs;
    PartyProgram program;
    std::unique_ptr<PartyListForm> form;

    // The parties are inserted before the form is built. P1 comes first and is taken as row 0 by
    // tests that edit a stored party. Cities run against the insertion order, so a sort by city is
    // visible, and a name and an Id each carry a quote to exercise the quoting.
    explicit PartyList(bool vendor) : side(sideOf(vendor)), program(side)
    {
        add(QStringLiteral("P1"), QStringLiteral("Acme Supply"), QStringLiteral("Zeta"));
        add(QStringLiteral("P2"), QStringLiteral("O'Neil Hardware"), QStringLiteral("Alpha"));
        add(QStringLiteral("Q'1"), QStringLiteral("Bolt Works"), QStringLiteral("Mid"));
        add(QStringLiteral("P4"), QStringLiteral("Anchor Co"), QStringLiteral("Beta"));
        form = std::make_unique<PartyListForm>(program);
    }
    // Table and column names can't be bound as parameters, so they are put into the text; the
    // values are bound, which lets O'Neil and Q'1 through without escaping. Address, zip, phone,
    // fax and contact are left out of the insert.
    void add(const QString &id, const QString &name, const QString &city)
    {
        fx.exec(QStringLiteral("INSERT INTO %1 (%2, %3, CITY, ST) VALUES (?,?,?,'TX')").arg(side.table, side.codeField, nameField()),
                {id, name, city});
    }
    // The two sides name this field differently, so it is taken from the second column of the
    // side's own description.
    QString nameField() const { return side.columns[1].dataField; }
    // The empty row for adding is the last one in the model: with four parties listed it is row 4.
    // The number moves as parties are stored, deleted or filtered, so tests that need one row
    // throughout keep it in a variable.
    int newRow() const { return form->DBGrid1->model()->rowCount() - 1; }
    QString cell(int r, int c) const
    {
        auto *m = form->DBGrid1->model();
        return m->data(m->index(r, c), Qt::DisplayRole).toString();
    }
    // Gives a column in the order shown, leaving out the row for adding, so that expected lists
    // name stored parties only.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < form->DBGrid1->model()->rowCount(); ++r)
            if (!form->DBGrid1->isNewRow(r))
                out << cell(r, c);
        return out;
    }
    // Reads the database rather than the grid, which tells a stored value from one that is merely
    // displayed. Tests take a null result as proof that no party has this Id.
    QVariant stored(const QString &id, const QString &field)
    {
        return fx.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(field, side.table, side.codeField), {id});
    }
    int count() { return fx.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(side.table)).toInt(); }
};

// Answers the next search dialog with a pattern (Filter button).
void answerSearch(const QString &pattern)
{
    // Search_Click doesn't return while its dialog is open, so the answer has to be armed before
    // the call. The timer looks every 5 ms for a search dialog as the active modal window, and
    // keeps looking until one appears.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pattern] {
        auto *dlg = qobject_cast<qm::FrmSearch *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // Stopped before the click so one call answers one dialog. Deletion is deferred because
        // this lambda, with the pattern it captured, is still running as the timer's slot.
        timer->stop();
        timer->deleteLater();
        dlg->Criteria->setText(pattern);
        dlg->Filter->click();
    });
    timer->start(5);
}

} // namespace

class TestParties : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows added here are global data in Qt Test: each test runs once for every global row
    // combined with each of its own rows, and init runs before each combination.
    void initTestCase_data() { qmtest::bothEngines(); }
    void init() { qmtest::takeEngineOfRow(); }
    void cellChecks_data();
    void cellChecks();
    void cellPassedThroughStoresNothing_data();
    void cellPassedThroughStoresNothing();
    // Qt Test finds a test's data by the _data suffix, so tests that need only the customer and
    // vendor rows each forward to sides().
    void storedNewRowTurnsAddmodeOff_data() { sides(); }
    void storedNewRowTurnsAddmodeOff();
    void newRowTypedThroughEditorKeepsItsRecord_data() { sides(); }
    void newRowTypedThroughEditorKeepsItsRecord();
    void abandonedNewRowTurnsAddmodeOff_data() { sides(); }
    void abandonedNewRowTurnsAddmodeOff();
    void duplicateOutsideSearchRefusedByKey_data() { sides(); }
    void duplicateOutsideSearchRefusedByKey();
    void sortAfterSearchKeepsMatchingParties_data() { sides(); }
    void sortAfterSearchKeepsMatchingParties();
    void deleteAsksNothing_data() { sides(); }
    void deleteAsksNothing();
    void closeStoresTypedNewRow_data() { sides(); }
    void closeStoresTypedNewRow();
    void newRowNeedsIdAndName_data();
    void newRowNeedsIdAndName();
    void captionsLayoutAndColumns_data() { sides(); }
    void captionsLayoutAndColumns();
    void normalCursorTiming_data() { sides(); }
    void normalCursorTiming();
    void missingDatabaseNeverEndsProgram();
};

// Each row types one text into one cell and lists the messages it must raise, in order. An empty
// list means the text is accepted, so there is no separate column for the outcome.
void TestParties::cellChecks_data()
{
    QTest::addColumn<bool>("vendor");
    QTest::addColumn<bool>("inNewRow");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("messages"); // with "%1" for Customer / Vendor
    // One character over the longest limit tested, 40. Shorter limits cut it down: left(31) is one
    // too many for a city of 30, left(21) one too many for a fax of 20.
    const QString longText(41, QLatin1Char('x'));
    for (bool vendor : {false, true}) {
        const char *s = vendor ? "vendor" : "customer";
        auto row = [&](const char *name, bool inNewRow, int col, const QString &text, const QStringList &messages) {
            QTest::addRow("%s: %s", s, name) << vendor << inNewRow << col << text << messages;
        };
        row("9-character Id in the new row", true, 0, QStringLiteral("ABCDEFGHI"), {"%1 Id text length is to long"});
        row("8-character Id in the new row", true, 0, QStringLiteral("ABCDEFGH"), {});
        row("Id of a stored party", false, 0, QStringLiteral("P9"), {"You can not change the %1 Id field"});
        // The length check doesn't end the checking: the same edit goes on to the fixed Id check,
        // so both messages appear, length first.
        row("9-character Id of a stored party shows two", false, 0, QStringLiteral("ABCDEFGHI"),
            {"%1 Id text length is to long", "You can not change the %1 Id field"});
        row("empty Id", true, 0, QString(), {"%1 Id is a required field"});
        row("duplicate Id", true, 0, QStringLiteral("P1"), {"Duplicated %1 Id"});
        // P1 is stored in upper case, so the duplicate check has to ignore case to refuse this.
        row("duplicate Id in other case", true, 0, QStringLiteral("p1"), {"Duplicated %1 Id"});
        row("duplicate Id with a quote", true, 0, QStringLiteral("Q'1"), {"Duplicated %1 Id"});
        // The counterpart of the row above: a quote in an Id must neither break the lookup nor
        // count as a match.
        row("new Id with a quote", true, 0, QStringLiteral("O'1"), {});
        row("empty name", false, 1, QString(), {"%1 Name is a required field"});
        row("41-character name", false, 1, longText, {"%1 Name text length is to long"});
        row("40-character name", false, 1, longText.left(40), {});
        row("41-character address", false, 2, longText, {"%1 Address text length is to long"});
        row("31-character city", false, 3, longText.left(31), {"%1 City text length is to long"});
        row("ST of 2", false, 4, QStringLiteral("NM"), {});
        row("ST of 3", false, 4, QStringLiteral("NMX"), {"%1 State text length is to long"});
        row("11-character zip", false, 5, longText.left(11), {"%1 Zip Code text length is to long"});
        row("21-character phone", false, 6, longText.left(21), {"%1 Phone Number text length is to long"});
        row("21-character fax", false, 7, longText.left(21), {"%1 Fax Number text length is to long"});
        row("20-character fax", false, 7, longText.left(20), {});
        // This message has no %1, so the replacement in cellChecks leaves it the same for both
        // sides.
        row("41-character contact", false, 8, longText, {"Contact Name text length is to long"});
        row("empty city is no fault", false, 3, QString(), {});
    }
}

// Makes one edit and follows it through the messages, the cell, addmode and the table. A new row
// is then either dropped or completed and stored; a stored party is read back straight away. For
// "P9" typed over P1's Id, one message is expected, the cell still shows P1 and the table still
// holds P1.
void TestParties::cellChecks()
{
    QFETCH(bool, vendor);
    QFETCH(bool, inNewRow);
    QFETCH(int, col);
    QFETCH(QString, text);
    QFETCH(QStringList, messages);
    PartyList l(vendor);
    const QString word = vendor ? QStringLiteral("Vendor") : QStringLiteral("Customer");
    for (QString &m : messages)
        m.replace(QStringLiteral("%1"), word);
    // Taken from the message list, so every refusal must explain itself and every accepted text
    // must be silent.
    const bool accepted = messages.isEmpty();
    const QString field = l.side.columns[col].dataField;

    // Row 0 is P1, the first party inserted; the read by Id further down relies on that.
    const int row = inNewRow ? l.newRow() : 0;
    const QString before = l.cell(row, col);
    const int countBefore = l.count();
    QCOMPARE(l.form->DBGrid1->editCell(row, col, text), accepted);
    QCOMPARE(l.msgs.texts, messages);
    for (const QString &title : l.msgs.titles)
        QCOMPARE(title, QStringLiteral("Quillmark"));
    QCOMPARE(l.cell(row, col), accepted ? text : before); // a refused change reverts
    if (inNewRow) {
        QCOMPARE(bool(l.form->addmode), accepted); // a refused first change begins no row
        QCOMPARE(l.count(), countBefore);          // nothing stored until the row is left
        if (!accepted) {
            // The row holds nothing after the refusal: it is dropped, and
            // leaving it stores no empty party.
            QTRY_VERIFY(!l.form->DBGrid1->isAdding());
            // Dropping the row isn't finished when editCell returns, which is why the wait above
            // runs the event loop first. Addmode must have gone off with the row.
            QVERIFY(!l.form->addmode);
            // With no row being added, commitNewRow has nothing to store and still reports
            // success; the count proves it added nothing.
            QVERIFY(l.form->DBGrid1->commitNewRow());
            QCOMPARE(l.count(), countBefore);
        } else {
            // An Id alone isn't enough for a new party, so a name is supplied before committing.
            QVERIFY(l.form->DBGrid1->editCell(row, 1, QStringLiteral("New Party")));
            QVERIFY(l.form->DBGrid1->commitNewRow());
            QCOMPARE(l.stored(text, l.nameField()).toString(), QStringLiteral("New Party"));
        }
    } else {
        // An accepted edit of a stored party is in the table as soon as editCell returns, without
        // leaving the row. Comparing as strings makes NULL and an empty text equal, so the emptied
        // city passes whichever of them is stored.
        const QVariant now = l.stored(QStringLiteral("P1"), field);
        if (accepted)
            QCOMPARE(now.toString(), text);
        else
            QCOMPARE(now.toString(), before);
        QCOMPARE(l.count(), countBefore);
    }
}

// F2 and Return on a stored party's cell without typing is no change: the
// fixed Id is not refused, an empty Name is not refused, nothing is written.
void TestParties::cellPassedThroughStoresNothing_data()
{
    QTest::addColumn<bool>("vendor");
    QTest::addColumn<int>("col");
    // The text the cell editor must show on opening, which proves that the intended cell was
    // entered.
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("newRow"); // the empty last row rather than P1's
    for (bool vendor : {false, true}) {
        const char *side = vendor ? "vendor" : "customer";
        QTest::addRow("%s, id", side) << vendor << 0 << "P1" << false;
        QTest::addRow("%s, empty name", side) << vendor << 1 << "" << false;
        QTest::addRow("%s, city", side) << vendor << 3 << "Zeta" << false;
        QTest::addRow("%s, empty fax", side) << vendor << 7 << "" << false;
        QTest::addRow("%s, id of the new row", side) << vendor << 0 << "" << true;
        QTest::addRow("%s, name of the new row", side) << vendor << 1 << "" << true;
    }
}

void TestParties::cellPassedThroughStoresNothing()
{
    QFETCH(bool, vendor);
    QFETCH(int, col);
    QFETCH(QString, opened);
    QFETCH(bool, newRow);
    PartyList l(vendor);
    // A name can't be emptied by editing, so the NULL is written straight to the table. That gives
    // the case where a required field is already empty and the user merely passes through it.
    l.fx.exec(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %3 = 'P1'").arg(l.side.table, l.nameField(), l.side.codeField));
    // Takes a snapshot of the whole table in rowid order. NULL is written as "null" so that
    // turning a NULL into an empty text would show up as a difference.
    auto row = [&] {
        qm::Statement q = l.fx.db->exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(l.side.table), {}, "test");
        QStringList out;
        while (q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                out << (q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString());
        return out;
    };
    // The form read its records before the update above, so it must read them again to show the
    // empty name.
    l.form->DBGrid1->dataSource()->refresh();
    const QStringList before = row();
    l.form->show();
    // Key presses go to the focused widget, which needs an active window.
    QApplication::setActiveWindow(l.form.get());
    QVERIFY(QTest::qWaitForWindowActive(l.form.get()));
    // P1 is found by its Id rather than assumed to be in row 0, since the list has been read
    // again.
    const int r = newRow ? l.newRow() : int(l.column(0).indexOf(QStringLiteral("P1")));
    QVERIFY(r >= 0);
    QCOMPARE(passThroughCell(l.form->DBGrid1->view(), r, col), opened);
    QCOMPARE(l.msgs.texts, QStringList{});
    QVERIFY(!l.form->addmode); // passing through the empty row begins no party
    QVERIFY(l.form->Data1->isEnabled());
    l.form->DBGrid1->setCurrentCell(0, 1); // and leaving it stores none
    QCOMPARE(row(), before);
}

// Follows one new row from first typing through a refused Id to storage, with the name typed
// before the Id. Addmode must stay on for the whole of that and go off only once the row is
// stored.
void TestParties::storedNewRowTurnsAddmodeOff()
{
    QFETCH(bool, vendor);
    PartyList l(vendor);
    auto *grid = l.form->DBGrid1;
    QVERIFY(!l.form->addmode);
    const int r = l.newRow();
    QVERIFY(grid->editCell(r, 1, QStringLiteral("Newco"))); // typing begins the row, Name first
    QVERIFY(l.form->addmode);
    QVERIFY(!l.form->Data1->isEnabled()); // the arrows cannot drop the new record
    // Even a move requested directly, past the disabled arrows, must leave the row being added
    // alone.
    l.form->Data1->navigate(qm::ActionMoveNext);
    QVERIFY(grid->isAdding());
    QVERIFY(!grid->editCell(r, 0, QStringLiteral("P1"))); // refused; the typed Name stays
    QCOMPARE(l.msgs.texts, QStringList{l.side.duplicateIdMessage});
    // Gives a deferred drop, as happens after a refused first edit, the chance to run. Here the
    // row already holds a name, so it must survive.
    QCoreApplication::processEvents();
    QVERIFY(l.form->addmode);
    QCOMPARE(l.cell(r, 1), QStringLiteral("Newco"));
    QVERIFY(grid->editCell(r, 0, QStringLiteral("N1")));
    QVERIFY(grid->commitNewRow());
    QVERIFY(!l.form->addmode);
    QVERIFY(l.form->Data1->isEnabled());
    QCOMPARE(l.stored(QStringLiteral("N1"), l.nameField()).toString(), QStringLiteral("Newco"));
    // The stored party's Id is now fixed.
    QVERIFY(!grid->editCell(r, 0, QStringLiteral("N2")));
    // The same row number took any free Id a moment ago. Once the row is stored it follows the
    // rule for existing parties, and N1 stays the key.
    QCOMPARE(l.msgs.texts.last(), l.side.idFixedMessage);
    QCOMPARE(l.stored(QStringLiteral("N1"), l.nameField()).toString(), QStringLiteral("Newco"));
}

// Typing in the view's own cell editor: storing the first cell must not move
// the record set off the new record that the rest of the row goes into.
void TestParties::newRowTypedThroughEditorKeepsItsRecord()
{
    QFETCH(bool, vendor);
    PartyList l(vendor);
    l.form->show();
    QApplication::setActiveWindow(l.form.get());
    QVERIFY(QTest::qWaitForWindowActive(l.form.get()));
    QTableView *view = l.form->DBGrid1->view();
    // Mouse events for cells have to be sent to the viewport, whose coordinates visualRect uses.
    auto click = [&](int r, int c) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(r, c)).center());
    };
    const int r = l.newRow();
    click(r, 0);
    QTest::keyClick(view, Qt::Key_F2);
    // F2 moves the focus into a cell editor, so the text goes to whatever has the focus. It is
    // asked for again at each step because the editor differs from cell to cell.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("N1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // stores the cell, on to Name
    QVERIFY(l.form->addmode);
    QCOMPARE(view->currentIndex(), view->model()->index(r, 1));
    QTest::keyClick(view, Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Typed Party"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(l.cell(r, 0), QStringLiteral("N1"));
    // Row 0 is another record, so this click makes the grid commit the new row. An Id and a name
    // are both there by now, and the count goes from 4 to 5.
    click(0, 1); // leaving the row stores it
    QVERIFY2(l.msgs.texts.isEmpty(), qPrintable(l.msgs.texts.join(QLatin1Char('|'))));
    QVERIFY(!l.form->addmode);
    QCOMPARE(l.stored(QStringLiteral("N1"), l.nameField()).toString(), QStringLiteral("Typed Party"));
    QCOMPARE(l.count(), 5);
}

void TestParties::abandonedNewRowTurnsAddmodeOff()
{
    QFETCH(bool, vendor);
    PartyList l(vendor);
    auto *grid = l.form->DBGrid1;
    const int count = l.count();
    QVERIFY(grid->editCell(l.newRow(), 0, QStringLiteral("N1")));
    QVERIFY(l.form->addmode);
    grid->cancelNewRow(); // Esc
    QVERIFY(!l.form->addmode);
    QCOMPARE(l.count(), count);
    // Row 0 is P1. With addmode off, its Id must be refused as fixed rather than taken as the Id
    // of a new party.
    QVERIFY(!grid->editCell(0, 0, QStringLiteral("X1")));
    QCOMPARE(l.msgs.texts, QStringList{l.side.idFixedMessage});
    QCOMPARE(l.stored(QStringLiteral("P1"), l.nameField()).toString(), QStringLiteral("Acme Supply"));
    QVERIFY(l.stored(QStringLiteral("X1"), l.nameField()).isNull());
}

void TestParties::duplicateOutsideSearchRefusedByKey()
{
    QFETCH(bool, vendor);
    PartyList l(vendor);
    auto *grid = l.form->DBGrid1;
    // The pattern is in lower case and still finds "Acme Supply", so the search ignores case. Only
    // P1 stays listed, which makes row 1 the row for adding.
    answerSearch(QStringLiteral("acme*"));
    l.form->Search_Click();
    QCOMPARE(l.column(0), QStringList{"P1"});

    // P2 is not listed, so the list's own look finds nothing; the key refuses it.
    const int r = l.newRow();
    // Accepted although P2 exists in the table, because the cell check compares only with the
    // listed parties. The clash comes to light when the row is committed.
    QVERIFY(grid->editCell(r, 0, QStringLiteral("P2")));
    QVERIFY(grid->editCell(r, 1, QStringLiteral("Intruder")));
    QVERIFY(l.msgs.texts.isEmpty());
    QVERIFY(!grid->commitNewRow());
    QCOMPARE(l.msgs.texts.size(), 1);
    // The wording comes from the database and may differ between engines, so only the name of the
    // key column is looked for.
    QVERIFY2(l.msgs.texts[0].contains(l.side.codeField), qPrintable(l.msgs.texts[0]));
    QCOMPARE(l.stored(QStringLiteral("P2"), l.nameField()).toString(), QStringLiteral("O'Neil Hardware"));
    QCOMPARE(l.count(), 4);

    // The row stays for correction.
    QVERIFY(grid->isAdding());
    QVERIFY(l.form->addmode);
    // Only the Id is typed again. "Intruder" being stored under P7 shows that the refused row kept
    // its name.
    QVERIFY(grid->editCell(r, 0, QStringLiteral("P7")));
    QVERIFY(grid->commitNewRow());
    QVERIFY(!l.form->addmode);
    QCOMPARE(l.stored(QStringLiteral("P7"), l.nameField()).toString(), QStringLiteral("Intruder"));
    QCOMPARE(l.stored(QStringLiteral("P2"), l.nameField()).toString(), QStringLiteral("O'Neil Hardware"));
}

void TestParties::sortAfterSearchKeepsMatchingParties()
{
    QFETCH(bool, vendor);
    PartyList l(vendor);
    // Before any sort the list follows the order of insertion.
    QCOMPARE(l.column(0), (QStringList{"P1", "P2", "Q'1", "P4"}));
    l.form->DBGrid1->clickHeader(3); // City
    // By city the parties run P2, P4, Q'1, P1, which differs from their insertion order, so an
    // ignored click would fail here.
    QCOMPARE(l.column(3), (QStringList{"Alpha", "Beta", "Mid", "Zeta"}));

    answerSearch(QStringLiteral("a*"));
    l.form->Search_Click();
    // The city sort would put Anchor Co (Beta) before Acme Supply (Zeta). Acme coming first shows
    // that the earlier sort is gone.
    QCOMPARE(l.column(1), (QStringList{"Acme Supply", "Anchor Co"})); // the search drops the sort
    QCOMPARE(l.program.SearchFilter.text(), l.side.search->field + QStringLiteral(" like 'a*'"));
    l.form->DBGrid1->clickHeader(3);
    // Sorting again must keep the filter: the same two parties change places, and the ones the
    // search left out don't return.
    QCOMPARE(l.column(1), (QStringList{"Anchor Co", "Acme Supply"}));

    // The quote in the pattern must be escaped on its way into the filter; otherwise the condition
    // would end after the o.
    answerSearch(QStringLiteral("o'neil*"));
    l.form->Search_Click();
    QCOMPARE(l.column(0), QStringList{"P2"});
    QVERIFY(l.msgs.texts.isEmpty());
}

void TestParties::deleteAsksNothing()
{
    QFETCH(bool, vendor);
    PartyList l(vendor);
    // Both numbers refer to the list as it stands before the call: P1 and Q'1. If row 0 went first
    // and row 2 were then counted afresh, P4 would be lost instead of Q'1.
    l.form->DBGrid1->deleteRows({0, 2});
    QVERIFY(l.msgs.texts.isEmpty());
    QCOMPARE(l.count(), 2);
    QVERIFY(l.stored(QStringLiteral("P1"), l.nameField()).isNull());
    QVERIFY(l.stored(QStringLiteral("Q'1"), l.nameField()).isNull());
    QCOMPARE(l.column(0), (QStringList{"P2", "P4"}));
}

void TestParties::closeStoresTypedNewRow()
{
    QFETCH(bool, vendor);
    PartyList l(vendor);
    l.form->show();
    QVERIFY(l.form->DBGrid1->editCell(l.newRow(), 0, QStringLiteral("N1")));
    QVERIFY(l.form->DBGrid1->editCell(l.newRow(), 1, QStringLiteral("Last Minute")));
    // Closing has to commit the row first, as nothing has moved the cursor off it. Neither a
    // question nor a refusal may come up.
    l.form->Close_Click();
    QVERIFY(!l.form->isVisible());
    QCOMPARE(l.stored(QStringLiteral("N1"), l.nameField()).toString(), QStringLiteral("Last Minute"));
    QVERIFY(l.msgs.texts.isEmpty());
}

// A new row is stored only with both its Id and its name, however the user
// leaves it: a party stored without an Id could never be given one.
void TestParties::newRowNeedsIdAndName_data()
{
    // Two sides, three columns and two ways of leaving give twelve rows. Column 2, the address,
    // covers a row that lacks both the Id and the name.
    QTest::addColumn<bool>("vendor");
    QTest::addColumn<int>("typedCol");  // the one cell typed into the new row
    QTest::addColumn<QString>("leave"); // "row", "close"
    for (bool vendor : {false, true})
        for (int c : {0, 1, 2})
            for (const char *leave : {"row", "close"})
                QTest::addRow("%s, only column %d typed, %s", vendor ? "vendor" : "customer", c,
                              qstrcmp(leave, "row") == 0 ? "row left" : "window closed")
                    << vendor << c << QString::fromLatin1(leave);
}

void TestParties::newRowNeedsIdAndName()
{
    QFETCH(bool, vendor);
    QFETCH(int, typedCol);
    QFETCH(QString, leave);
    PartyList l(vendor);
    l.form->show();
    auto *grid = l.form->DBGrid1;
    const int r = l.newRow();
    // Indexed by column number, so values[typedCol] is the text that fits the column typed.
    const QStringList values{QStringLiteral("N1"), QStringLiteral("Newco"), QStringLiteral("1 Main St")};
    QVERIFY(grid->editCell(r, typedCol, values[typedCol]));
    auto tryLeave = [&] {
        if (leave == QStringLiteral("row"))
            grid->setCurrentCell(0, 1);
        else
            l.form->Close_Click();
        // Returning to the refused row may be left to the event loop, so pending events are run
        // before the position is checked.
        QCoreApplication::processEvents();
    };
    tryLeave();
    QCOMPARE(l.count(), 4);
    // With only the Id typed, the name is missed. With only the name or only the address typed,
    // the Id is missed; in the address case both are lacking, but just the first lack is reported.
    QCOMPARE(l.msgs.texts, QStringList{typedCol == 0 ? l.side.nameRequiredMessage : l.side.idRequiredMessage});
    QVERIFY(l.form->isVisible());
    QVERIFY(grid->isAdding());
    QVERIFY(grid->isNewRow(grid->row())); // back on the new row, its typed cell kept
    QCOMPARE(l.cell(r, typedCol), values[typedCol]);

    // Once both are typed the row is stored on leaving it.
    for (int c : {0, 1})
        if (c != typedCol)
            QVERIFY(grid->editCell(r, c, values[c]));
    tryLeave();
    QCOMPARE(l.count(), 5);
    QCOMPARE(l.stored(QStringLiteral("N1"), l.nameField()).toString(), QStringLiteral("Newco"));
    // The one message is from the first attempt; the second attempt added none.
    QCOMPARE(l.msgs.texts.size(), 1); // nothing further refused
}

void TestParties::captionsLayoutAndColumns()
{
    QFETCH(bool, vendor);
    PartyList l(vendor);
    PartyListForm &f = *l.form;
    struct Expect {
        QString form, caption, data, grid, search, close;
        QStringList captions;
        QList<int> widths;
        // Kept in twips, unlike the rectangles below, because the borders are taken off in twips
        // before the conversion.
        QRect window; // twips
        QRect gridRect, dataRect, searchRect, closeRect;
    };
    const Expect e =
        vendor ? Expect{"FrmVendlst",
                        "Vendor Maintenance",
                        "Vendors",
                        "Vendor List",
                        "CmdSearch",
                        "Command1",
                        {"Vendor Id No", "Vendor Name", "Address", "City", "ST", "Zip Code", "Phone", "Fax Number", "Contact"},
                        {1095, 2220, 2445, 1755, 405, 1545, 1770, 1545, 3570},
                        QRect(120, 990, 11700, 7065),
                        qm::twipsRect(45, 105, 11550, 6045),
                        qm::twipsRect(810, 6495, 2820, 300),
                        qm::twipsRect(6150, 6405, 1365, 450),
                        qm::twipsRect(8925, 6390, 1260, 450)}
               : Expect{"FrmCustlst",
                        "Customer Master Maintenance",
                        "Customers",
                        "Customer List",
                        "CmdFind",
                        "CmdReturn",
                        {"Customer Id", "Name", "Address", "City", "ST", "Zip Code", "Phone", "Fax", "Contact"},
                        {1320, 2220, 2760, 1980, 375, 1125, 1845, 1545, 3720},
                        QRect(90, 945, 11805, 7515),
                        qm::twipsRect(120, 255, 11535, 6495),
                        qm::twipsRect(780, 6915, 4485, 300),
                        qm::twipsRect(6375, 6885, 1275, 450),
                        qm::twipsRect(8910, 6870, 1275, 450)};
    QCOMPARE(f.objectName(), e.form);
    QCOMPARE(f.windowTitle(), e.caption);
    QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(f.findChild<qm::DataControl *>(QStringLiteral("Data1")), f.Data1);
    QCOMPARE(f.findChild<qm::BoundGrid *>(QStringLiteral("DBGrid1")), f.DBGrid1);
    // The buttons have different object names on each side, so they are looked up by name rather
    // than through a member of the form.
    auto *search = f.findChild<QPushButton *>(e.search);
    auto *close = f.findChild<QPushButton *>(e.close);
    QVERIFY(search && close);
    QCOMPARE(search->text(), QStringLiteral("&Search"));
    QCOMPARE(close->text(), QStringLiteral("&Close"));
    QCOMPARE(f.Data1->caption(), e.data);
    QCOMPARE(f.DBGrid1->caption(), e.grid);
    QCOMPARE(f.DBGrid1->geometry(), e.gridRect);
    QCOMPARE(f.Data1->geometry(), e.dataRect);
    QCOMPARE(search->geometry(), e.searchRect);
    QCOMPARE(close->geometry(), e.closeRect);
    // The window's client area takes the design's size less the borders.
    QCOMPARE(f.size(), QSize(qm::twips(e.window.width() - 60), qm::twips(e.window.height() - 60)));
    QCOMPARE(f.DBGrid1->columnCount(), 9);
    for (int c = 0; c < 9; ++c) {
        QCOMPARE(f.DBGrid1->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), e.captions[c]);
        QCOMPARE(f.DBGrid1->view()->columnWidth(c), qm::twips(e.widths[c]));
        QCOMPARE(f.DBGrid1->column(c).alignment, Qt::Alignment(Qt::AlignLeft));
    }
    QVERIFY(f.DBGrid1->allowAddNew());
    // A click on any column's header reads the list from an index.
    QStringList sortable;
    for (int c = 0; c < f.DBGrid1->columnCount(); ++c)
        sortable << f.DBGrid1->columnDataField(c);
    // The helper returns the fields that lack an index for sorting, so an empty list means every
    // column passes. A column added to the grid is covered without changing this test.
    QCOMPARE(fieldsWithoutSortIndex(*l.fx.db, l.side.table, sortable), QStringList());
    QVERIFY(f.DBGrid1->view()->verticalHeader()->isVisibleTo(&f)); // record selectors
    // Before any search the filter is a pattern that matches any name, on the side's own name
    // field.
    QCOMPARE(l.program.SearchFilter.text(),
             vendor ? QStringLiteral("vendorname like '*'") : QStringLiteral("customername like '*'"));
}

void TestParties::normalCursorTiming()
{
    QFETCH(bool, vendor);
    Fixture fx;
    InDir cwd(fx.dir.path());
    PartyProgram program(sideOf(vendor));
    PartyListForm f(program);
    // Read between building the form and showing it, the only point where the sides differ: the
    // vendor form leaves the busy cursor on, the customer form doesn't. Showing the form must turn
    // it off for both.
    QCOMPARE(qm::cursor::isBusy(), vendor); // the vendor list waits for its window
    f.show();
    QVERIFY(!qm::cursor::isBusy());
}

void TestParties::missingDatabaseNeverEndsProgram()
{
    QTemporaryDir empty;
    InDir cwd(empty.path());
    // Installed before the form is built, because the failure to open the database is reported
    // from then on and a real message box would block the test.
    Messages msgs;
    PartyProgram program(qm::parties::customerSide());
    PartyListForm f(program);
    f.show();
    QCOMPARE(msgs.texts.size(), 1); // the engine's description, shown by the data control
    // From here each action runs against a form without data. Results are deliberately not
    // checked: the test is that all of them return and the form can still be closed.
    f.DBGrid1->editCell(0, 0, QStringLiteral("N1"));
    f.DBGrid1->clickHeader(3);
    // Armed in case the search still opens its dialog, which would otherwise wait for a user.
    answerSearch(QStringLiteral("a*"));
    f.Search_Click();
    f.DBGrid1->deleteRows({0});
    f.Close_Click();
    QVERIFY(!f.isVisible());
    // Neither opening the form nor any of the actions may create a database file as a side effect.
    QVERIFY(!QFile::exists(qm::Database::pathIn(empty.path())));
}

// The tests use widgets, so this main creates a QApplication. The moc include that follows is
// needed because the Q_OBJECT class is declared in a source file rather than a header.
QTEST_MAIN(TestParties)
#include "tst_parties.moc"
