// The data control, the bound text box, masked edit box, combo and grid, and
// the message function, each on a small window and database of the test's own.
#include "boundcontrols.h"
#include "boundgrid.h"
#include "datacontrol.h"
#include "formats.h"
#include "twips.h"
#include "widgettest.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace qmtest;
using qm::BoundCombo;
using qm::BoundGrid;
using qm::BoundTextBox;
using qm::Condition;
using qm::DataControl;
using qm::GridColumn;
using qm::MaskedEditBox;
using qm::RecordSource;

namespace {

// Exact comparison of doubles: QCOMPARE would let 0.3 pass for 0.30000000000000004.
QString exact(const QVariant &v) { return v.isNull() ? QStringLiteral("null") : QString::number(v.toDouble(), 'g', 17); }

// A data control on a window of its own over the fixture's database, with a
// log of its Validate and Reposition events naming the current record.
struct Opened {
    // Members are destroyed in reverse order of declaration, so the window, and with it the data
    // control it owns, goes before msgs and before the database fixture. Keep fx first.
    WidgetFixture fx;
    Messages msgs;
    QWidget window;
    DataControl *dc;
    // The field by which current() names a record. Tests that work on INVENT or POHDR can set it
    // to ITEMCODE or ORDERNO before they open the table.
    QString keyField = QStringLiteral("VENDORCODE");
    QStringList log;
    // The save flag as it stands when Validate arrives: 0 when no bound control was changed, 1
    // when one was.
    QList<int> saveFlags;
    struct Err {
        int number;
        QString description;
    };
    QList<Err> errors;
    // Makes the Error handler set the response to 0, the way for a program to say that it deals
    // with the error itself. engineError() then expects no message to the user.
    bool zeroResponse = false;

    // Leaves the data control closed, so a test can add rows and bind controls first. The handlers
    // are connected before a refresh can happen, which puts the very first Reposition in the log.
    // They hold this, so the object must stay where it was built.
    Opened()
    {
        dc = new DataControl(&window);
        dc->setObjectName(QStringLiteral("Data1"));
        dc->setDatabaseName(qm::Database::defaultPath());
        window.resize(400, 300);
        // current() is read while the signal runs, before the move, so the line names the record
        // being left: "Validate 3 V2" for a step from V2 to V3.
        QObject::connect(dc, &DataControl::Validate, dc, [this](int action, int *save) {
            log << QStringLiteral("Validate %1 %2").arg(action).arg(current());
            saveFlags << *save;
        });
        QObject::connect(dc, &DataControl::Reposition, dc, [this] { log << QStringLiteral("Reposition ") + current(); });
        QObject::connect(dc, &DataControl::Error, dc, [this](int n, const QString &d, int *response) {
            errors << Err{n, d};
            if (zeroResponse)
                *response = 0;
        });
    }
    // Gives the result of refresh(), which is false when, for example, the database file is
    // missing. Replacing the record source alone reads nothing; the refresh does that.
    bool open(const QString &table)
    {
        dc->setRecordSource(RecordSource::ofTable(table));
        return dc->refresh();
    }
    QString current() const { return dc->recordset().value(keyField).toString(); }
    // Looks the button up by object name and gives null for an unknown name. The callers use the
    // result without a check, so the names here and in arrowName() must match those of the
    // control.
    QToolButton *arrow(const char *name) const { return dc->findChild<QToolButton *>(QString::fromLatin1(name)); }
    // Not the opposite of arrowsDisabled(): a mixed state, with some arrows on and some off, fails
    // both. Tests therefore use the one they mean and do not negate the other.
    bool arrowsEnabled() const
    {
        for (const char *n : {"navFirst", "navPrevious", "navNext", "navLast"})
            if (!arrow(n)->isEnabled())
                return false;
        return true;
    }
    bool arrowsDisabled() const
    {
        for (const char *n : {"navFirst", "navPrevious", "navNext", "navLast"})
            if (arrow(n)->isEnabled())
                return false;
        return true;
    }
};

// Turns a move action into the object name of its button. The default branch stands for
// ActionMoveLast, the one action left among the four that the callers pass.
const char *arrowName(int action)
{
    switch (action) {
    case qm::ActionMoveFirst:
        return "navFirst";
    case qm::ActionMovePrevious:
        return "navPrevious";
    case qm::ActionMoveNext:
        return "navNext";
    default:
        return "navLast";
    }
}

// A hidden row source over VENDOR for the combos.
void addListVendors(WidgetFixture &fx)
{
    // Codes and names sort in the same order, so list row 1 is V2 either way. The apostrophe in
    // the second name checks that names are not broken by quoting when they are looked up or
    // written.
    fx.addVendor(QStringLiteral("V1"), QStringLiteral("Acme Supply"));
    fx.addVendor(QStringLiteral("V2"), QStringLiteral("O'Neil Hardware"));
    fx.addVendor(QStringLiteral("V3"), QStringLiteral("Zenith Tools"));
}

// A grid over one table with logs of its events.
struct GridOpened : Opened {
    BoundGrid *grid;
    QStringList events;
    // Copied into the cancel argument of BeforeColUpdate and BeforeDelete. A value other than 0
    // refuses the change or the deletion.
    int cancelColUpdate = 0;
    int cancelDelete = 0;
    QStringList inBeforeColUpdate; // what the handler read
    QStringList deletedCodes;      // current record at each BeforeDelete
    // Read from the database while the After... handler runs, not afterwards. A test can thus tell
    // that the row was stored before the signal was sent and not just by the end of the call.
    QVariant storedAtAfterColUpdate, storedAtAfterInsert;

    // Binds the grid to the data control and names the table, but leaves the refresh to the test,
    // which first adds its rows, sets the columns and chooses what the grid allows.
    explicit GridOpened(const QString &table = QStringLiteral("VENDOR"))
    {
        // The grid is laid over the whole window, so the data control's own bar is hidden; it goes
        // on serving as the record source.
        dc->hide();
        grid = new BoundGrid(&window);
        grid->setObjectName(QStringLiteral("DBGrid1"));
        grid->setGeometry(0, 0, 400, 300);
        grid->setDataSource(dc);
        dc->setRecordSource(RecordSource::ofTable(table));
        // Appends four texts in a fixed order: the old value, the new text of the column, its
        // value, and the text of column 0. gridCurrentCellAndNewText() compares the list as a
        // whole, so the order matters.
        QObject::connect(grid, &BoundGrid::BeforeColUpdate, grid, [this](int c, const QVariant &old, int *cancel) {
            events << QStringLiteral("BeforeColUpdate %1").arg(c);
            inBeforeColUpdate << old.toString() << grid->columnText(c) << grid->columnValue(c).toString() << grid->columnText(0);
            *cancel = cancelColUpdate;
        });
        QObject::connect(grid, &BoundGrid::AfterColUpdate, grid, [this](int c) {
            events << QStringLiteral("AfterColUpdate %1").arg(c);
            // Reads the city of V2 whatever cell was changed. The value means something just for a
            // test that edits that cell, as gridCellChangeChecked() does.
            storedAtAfterColUpdate = fx.vendorField(QStringLiteral("V2"), QStringLiteral("CITY"));
        });
        QObject::connect(grid, &BoundGrid::BeforeDelete, grid, [this](int *cancel) {
            events << QStringLiteral("BeforeDelete");
            deletedCodes << current();
            *cancel = cancelDelete;
        });
        QObject::connect(grid, &BoundGrid::OnAddNew, grid, [this] { events << QStringLiteral("OnAddNew"); });
        QObject::connect(grid, &BoundGrid::AfterInsert, grid, [this] {
            events << QStringLiteral("AfterInsert");
            // V9 is the code that gridNewRow() types into the new row. Finding its name here shows
            // that the insert was complete when the signal came.
            storedAtAfterInsert = fx.vendorField(QStringLiteral("V9"), QStringLiteral("VENDORNAME"));
        });
        QObject::connect(grid, &BoundGrid::NewRowAbandoned, grid, [this] { events << QStringLiteral("NewRowAbandoned"); });
        QObject::connect(grid, &BoundGrid::HeadClick, grid, [this](int c) { events << QStringLiteral("HeadClick %1").arg(c); });
        QObject::connect(grid, &BoundGrid::SelChange, grid, [this](int *) { events << QStringLiteral("SelChange"); });
    }
    // Column numbers in the tests follow this order: 0 is the code, 1 the city, 2 the name. The
    // order differs on purpose of reading from "code, name, city", and the widths are in twips.
    void vendorColumns()
    {
        grid->setColumns({GridColumn{QStringLiteral("Vendor ID"), QStringLiteral("VENDORCODE"), Qt::AlignLeft, {}, 1200},
                          GridColumn{QStringLiteral("City"), QStringLiteral("CITY"), Qt::AlignLeft, {}, 1500},
                          GridColumn{QStringLiteral("Vendor Name"), QStringLiteral("VENDORNAME"), Qt::AlignLeft, {}, 2500}});
    }
    // The text as the grid displays it, formatted, which can differ from the stored value: 1234.5
    // in a Fixed column gives "1234.50".
    QString cell(int r, int c) const { return grid->model()->data(grid->model()->index(r, c), Qt::DisplayRole).toString(); }
    // Leaves out the empty row for adding, so the result can be compared directly with the codes
    // in the table. It takes column 0 for the code, as vendorColumns() sets it.
    QStringList shownCodes() const
    {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (!grid->isNewRow(r))
                out << cell(r, 0);
        return out;
    }
    // Sizes of headers and sections, and clicks at positions taken from them, depend on a laid out
    // window, so the tests that use them wait here until it is exposed.
    void showWindow()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

class TestWidgetsControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test treats rows made in initTestCase_data() as global data: each test slot runs once for
    // every pairing of a global row with a row of its own. One call here thus repeats the whole
    // class.
    void initTestCase_data() { qmtest::bothEngines(); }
    // init() runs before each data row, so the engine is settled before the test body builds its
    // Opened and the database in it.
    void init() { qmtest::takeEngineOfRow(); }
    void initTestCase();
    void cleanup();

    // Data control
    void refreshOpensFirstRecord();
    // Qt Test pairs a slot with its table by name, the suffix _data marking the table. Renaming
    // one of a pair means renaming the other as well, or the QFETCH calls find no column.
    void validateBeforeLeaving_data();
    void validateBeforeLeaving();
    void validateSaveFlagFollowsBoundControls();
    void arrowsStayAtTheEnds_data();
    void arrowsStayAtTheEnds();
    void arrowsFollowTheSet();
    void engineError_data();
    void engineError();
    void updateRecordWritesWithoutMoving();

    // Bound text box
    void textBoxShowsField_data();
    void textBoxShowsField();
    void textBoxMaxLengthCutsTypedText();
    void textBoxWritesOnlyWhatChanged();
    void textBoxWritesEverythingOnNewRecord();
    void saveRoutineSetFieldWins();
    void valueTypedBackAfterUpdateIsStored_data();
    void valueTypedBackAfterUpdateIsStored();

    // Masked edit box
    void maskedShowsByFormat_data();
    void maskedShowsByFormat();
    void maskedGivesExactStoredNumber();
    void maskedTypedNumber_data();
    void maskedTypedNumber();
    void maskedTakesFormatOnLeaving();
    void maskedGivesOnlyTheNumberItShows_data();
    void maskedGivesOnlyTheNumberItShows();

    // Bound combo
    void comboListAndText_data();
    void comboListAndText();
    void comboBoundColumnStoresCode_data();
    void comboBoundColumnStoresCode();
    void comboClickOnChoosing_data();
    void comboClickOnChoosing();
    void lostFocus_data();
    void lostFocus();

    // Bound grid
    void gridColumns_data();
    void gridColumns();
    void gridCaptionsShowWhole_data();
    void gridCaptionsShowWhole();
    void gridCurrentCellAndNewText();
    void gridCellChangeChecked_data();
    void gridCellChangeChecked();
    void gridCellRefusedByEngine();
    void gridEditorStoresOnlyChangedText_data();
    void gridEditorStoresOnlyChangedText();
    void gridDelete_data();
    void gridDelete();
    void gridNewRow_data();
    void gridNewRow();
    void gridRefusedFirstCellLeavesNoRow();
    void gridHeaderAndRecordSelectorClicks();
    void gridReadOnlyRefusesEdits();
    void gridReadsOnlyWhatItShows();

    // Message function
    void msgBoxTitleAndAnswerer_data();
    void msgBoxTitleAndAnswerer();
    void msgBoxShowsBoxWithoutAnswerer();
};

// The C locale makes dates and number separators independent of the machine. The date is checked
// right here because a failure in initTestCase() stops the run at once, instead of failing the
// later tests that show dates one by one.
void TestWidgetsControls::initTestCase()
{
    // Short dates in the form every reader of this file knows.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(qm::fmt::isoToShortDate(QStringLiteral("2026-01-15")), QStringLiteral("01/15/2026"));
}

// The title and the answerer belong to the whole program, not to a test. The message tests change
// both, so they are put back after each test, also after one that failed half way.
void TestWidgetsControls::cleanup()
{
    qm::setApplicationTitle(QStringLiteral("Quillmark"));
    qm::setMessageAnswerer({});
}

// ---- data control

void TestWidgetsControls::refreshOpensFirstRecord()
{
    Opened o;
    o.fx.addVendors(3);
    // Nothing has been read at this point, yet recordset() may be called already and reports no
    // records.
    QVERIFY(!o.dc->isOpen());
    QCOMPARE(o.dc->recordset().recordCount(), 0); // an empty set before the first refresh
    QVERIFY(o.open(QStringLiteral("VENDOR")));
    QCOMPARE(o.log, QStringList{"Reposition V1"});
    QCOMPARE(o.dc->recordset().absolutePosition(), 0);

    // Refresh re-opens from the record source as it is now, and from the
    // file as it is now, and the first record is current again.
    o.dc->navigate(qm::ActionMoveLast);
    // Added through the fixture and not through the open record set, so it can appear there just
    // by reading the table again.
    o.fx.addVendor(QStringLiteral("V0"), QStringLiteral("Aardvark Supply"));
    // The pattern leaves a single record: "Aardvark Supply" holds an "a", while "Vendor 1" to
    // "Vendor 3" do not. The field is named in lower case here, so this also shows that the case
    // of a field name does not matter.
    o.dc->setRecordSource(RecordSource::filtered(QStringLiteral("VENDOR"),
                                                 Condition::like(QStringLiteral("vendorname"), QStringLiteral("*a*")),
                                                 QStringLiteral("VENDORNAME")));
    // Drops the entries made by the move to the last record, so the log that follows belongs to
    // the refresh alone. The refresh is expected to send no Validate.
    o.log.clear();
    QVERIFY(o.dc->refresh());
    QCOMPARE(o.log, QStringList{"Reposition V0"});
    QCOMPARE(o.dc->recordset().recordCount(), 1);
    QVERIFY(o.errors.isEmpty());
    QVERIFY(o.msgs.requests.isEmpty());
}

void TestWidgetsControls::validateBeforeLeaving_data()
{
    // Four records, V1 to V4, with V2 current. Each row gives the Validate line with the action
    // number of the operation and the record being left, then the Reposition line with the record
    // arrived at.
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first arrow") << "first" << QStringList{"Validate 1 V2", "Reposition V1"};
    QTest::newRow("previous arrow") << "previous" << QStringList{"Validate 2 V2", "Reposition V1"};
    QTest::newRow("next arrow") << "next" << QStringList{"Validate 3 V2", "Reposition V3"};
    QTest::newRow("last arrow") << "last" << QStringList{"Validate 4 V2", "Reposition V4"};
    // The new record has no code yet, so the name after Reposition is empty; the trailing blank
    // belongs to the expected text.
    QTest::newRow("add new") << "addnew" << QStringList{"Validate 5 V2", "Reposition "};
    // Deleting asks first but reports no new position, because the record set is not moved until
    // the program moves it.
    QTest::newRow("delete") << "delete" << QStringList{"Validate 7 V2"};
    QTest::newRow("find") << "find" << QStringList{"Validate 8 V2", "Reposition V4"};
    // bookmarkAt() counts from 0, so bookmarkAt(2) in the test is the third record, V3.
    QTest::newRow("bookmark") << "bookmark" << QStringList{"Validate 9 V2", "Reposition V3"};
}

void TestWidgetsControls::validateBeforeLeaving()
{
    QFETCH(QString, op);
    QFETCH(QStringList, expected);
    Opened o;
    o.fx.addVendors(4);
    o.window.show();
    QVERIFY(o.open(QStringLiteral("VENDOR")));
    // Starts from V2, so that a step back and a step forward both arrive at a different record.
    // The log is cleared afterwards because this step writes to it too.
    o.dc->navigate(qm::ActionMoveNext);
    QCOMPARE(o.current(), QStringLiteral("V2"));
    o.log.clear();
    qm::Recordset &rs = o.dc->recordset();
    const QMap<QString, int> arrows{{"first", qm::ActionMoveFirst},
                                    {"previous", qm::ActionMovePrevious},
                                    {"next", qm::ActionMoveNext},
                                    {"last", qm::ActionMoveLast}};
    if (arrows.contains(op)) {
        // Goes through the button, as the user would, so the connection from the button to the
        // move is tested as well.
        o.arrow(arrowName(arrows[op]))->click();
    } else {
        // The program's own operations on the record set run inside guarded(). The QVERIFY within
        // the lambda expands to a plain return, which compiles because the lambda returns nothing;
        // it leaves the lambda and not the test.
        QVERIFY(o.dc->guarded([&] {
            if (op == QStringLiteral("addnew"))
                rs.addNew();
            else if (op == QStringLiteral("delete"))
                rs.deleteRecord();
            else if (op == QStringLiteral("find"))
                QVERIFY(rs.findFirst(Condition::equal(QStringLiteral("VENDORCODE"), QStringLiteral("V4"))));
            else
                rs.setBookmark(rs.bookmarkAt(2));
        }));
    }
    QCOMPARE(o.log, expected);
    QVERIFY(o.errors.isEmpty());
}

void TestWidgetsControls::validateSaveFlagFollowsBoundControls()
{
    Opened o;
    o.fx.addVendors(3);
    BoundTextBox box(&o.window);
    box.setDataSource(o.dc, QStringLiteral("VENDORNAME"));
    QVERIFY(o.open(QStringLiteral("VENDOR")));
    o.dc->navigate(qm::ActionMoveNext); // nothing changed
    // Text set by the program counts as a change to be saved, just as typed text does.
    box.setText(QStringLiteral("Typed"));
    o.dc->navigate(qm::ActionMoveNext);
    // The open leaves no record behind and so sends no Validate. The step from V1, with nothing
    // changed, gives 0, and the step from V2, after the text was set, gives 1.
    QCOMPARE(o.saveFlags, (QList<int>{0, 1}));
    QCOMPARE(box.text(), QStringLiteral("Vendor 3")); // reloaded at the new position
}

void TestWidgetsControls::arrowsStayAtTheEnds_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("at");
    // The second column is both the record to start from and the one to end on, since a step past
    // either end must come back to where it began.
    QTest::newRow("next at the last record") << int(qm::ActionMoveNext) << "V4";
    QTest::newRow("previous at the first record") << int(qm::ActionMovePrevious) << "V1";
}

void TestWidgetsControls::arrowsStayAtTheEnds()
{
    QFETCH(int, action);
    QFETCH(QString, at);
    Opened o;
    o.fx.addVendors(4);
    o.window.show();
    QVERIFY(o.open(QStringLiteral("VENDOR")));
    // Opening makes V1 current, so just the row that starts at V4 needs a move first.
    if (at == QStringLiteral("V4"))
        o.dc->navigate(qm::ActionMoveLast);
    o.log.clear();
    o.arrow(arrowName(action))->click();
    // It still asks before leaving, with the arrow's own action, exactly once.
    QCOMPARE(o.log.filter(QStringLiteral("Validate")), QStringList{QStringLiteral("Validate %1 %2").arg(action).arg(at)});
    // The filters above count the lines but say nothing of their order. First and last together
    // show that Validate came before Reposition.
    QCOMPARE(o.log.first(), QStringLiteral("Validate %1 %2").arg(action).arg(at));
    QCOMPARE(o.log.last(), QStringLiteral("Reposition ") + at);
    // ... and reports the one position it comes back to, not the end passed on the way.
    QCOMPARE(o.log.filter(QStringLiteral("Reposition")), QStringList{QStringLiteral("Reposition ") + at});
    QCOMPARE(o.current(), at);
    // The record set has to rest on a real record, not on the position before the first or after
    // the last one, or the bound controls would have nothing to show.
    QVERIFY(o.dc->recordset().hasCurrent());
    QVERIFY(o.arrowsEnabled());
}

void TestWidgetsControls::arrowsFollowTheSet()
{
    Opened o;
    o.window.show();
    QVERIFY(o.open(QStringLiteral("VENDOR")));
    // The table is empty at this point: a successful open without records must leave all four
    // arrows off.
    QVERIFY(o.arrowsDisabled());
    o.log.clear();
    // Relies on the four move actions being consecutive numbers from first to last, 1 to 4. With
    // no record to leave, none of them may send Validate or Reposition.
    for (int a = qm::ActionMoveFirst; a <= qm::ActionMoveLast; ++a)
        o.dc->navigate(a);
    QVERIFY(o.log.isEmpty());

    o.fx.addVendor(QStringLiteral("V1"), QStringLiteral("Only Vendor"));
    QVERIFY(o.dc->refresh());
    QVERIFY(o.arrowsEnabled());
    o.dc->setEnabled(false); // as a form does while adding
    QVERIFY(o.arrowsDisabled());
    o.log.clear();
    // Disabling stops navigate() itself and not just the buttons, so a call from the program is
    // without effect too, and silent.
    o.dc->navigate(qm::ActionMoveNext);
    QVERIFY(o.log.isEmpty());
    o.dc->setEnabled(true);
    QVERIFY(o.arrowsEnabled());

    // Deleting the only record empties the set: the arrows go off again.
    qm::Recordset &rs = o.dc->recordset();
    // Deleting alone does not report a new position, so moveNext() follows to leave the deleted
    // record. It finds none, and that is when the arrows have to go off.
    QVERIFY(o.dc->guarded([&] {
        rs.deleteRecord();
        rs.moveNext();
    }));
    QVERIFY(o.arrowsDisabled());
    QVERIFY(o.errors.isEmpty());
}

void TestWidgetsControls::engineError_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("zeroResponse");
    QTest::addColumn<int>("number");
    // Three kinds of error, each with the response left alone and with it set to 0, make six rows.
    // The row names are built with addRow(), which takes a format as printf does.
    for (bool zero : {false, true}) {
        const char *how = zero ? "response 0" : "response as it is";
        QTest::addRow("missing orders.mdb, %s", how) << "missing" << zero << int(qm::ErrFileNotFound);
        QTest::addRow("text too long for its field, %s", how) << "toolong" << zero << int(qm::ErrTooLong);
        QTest::addRow("not a number for a number field, %s", how) << "notnumber" << zero << int(qm::ErrConversion);
    }
}

void TestWidgetsControls::engineError()
{
    QFETCH(QString, scenario);
    QFETCH(bool, zeroResponse);
    QFETCH(int, number);
    Opened o;
    o.zeroResponse = zeroResponse;
    o.fx.addVendors(2);
    // The figure 2.5 is what must still be stored after the text "abc" was refused for this field.
    o.fx.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, UNITCOST) VALUES ('HAM', 2.5)"));
    // A new, empty folder: the path built from it names a database file that does not exist.
    QTemporaryDir elsewhere;
    bool ok = true;
    if (scenario == QStringLiteral("missing")) {
        o.dc->setDatabaseName(qm::Database::pathIn(elsewhere.path()));
        ok = o.open(QStringLiteral("VENDOR"));
        QVERIFY(!o.dc->isOpen());
        QVERIFY(o.arrowsDisabled());
        QVERIFY(!QFile::exists(qm::Database::pathIn(elsewhere.path()))); // never made by opening
    } else if (scenario == QStringLiteral("toolong")) {
        // The box lives in this branch alone. Its destructor takes it out of the window's
        // children, so the window does not delete it a second time.
        BoundTextBox box(&o.window);
        box.setDataSource(o.dc, QStringLiteral("VENDORNAME"));
        QVERIFY(o.open(QStringLiteral("VENDOR")));
        // A text of 41 characters is too long for the field. The update must fail as a whole and
        // leave "Vendor 1" stored, not a name cut to fit.
        box.setText(QString(41, QLatin1Char('x')));
        ok = o.dc->updateRecord();
        QCOMPARE(o.fx.vendorField(QStringLiteral("V1"), QStringLiteral("VENDORNAME")).toString(), QStringLiteral("Vendor 1"));
    } else {
        MaskedEditBox box(&o.window);
        box.setDataSource(o.dc, QStringLiteral("UNITCOST"));
        QVERIFY(o.open(QStringLiteral("INVENT")));
        // A masked edit box gives text that is no number as it is, not as 0. The text therefore
        // reaches the engine and is refused as a failed conversion instead of overwriting 2.5.
        box.setText(QStringLiteral("abc"));
        ok = o.dc->updateRecord();
        QCOMPARE(exact(o.fx.scalar(QStringLiteral("SELECT UNITCOST FROM INVENT"))), QStringLiteral("2.5"));
    }
    // In all three scenarios the failure is reported twice over: by the result false, and by
    // exactly one Error signal with a number and a description.
    QVERIFY(!ok);
    QCOMPARE(o.errors.size(), 1);
    QCOMPARE(o.errors[0].number, number);
    QVERIFY(!o.errors[0].description.isEmpty());
    // With the response set to 0 the control keeps quiet. Otherwise it shows the same description
    // that the signal carried, in one message with just an OK button.
    if (zeroResponse) {
        QVERIFY(o.msgs.requests.isEmpty());
    } else {
        // The control tells the user itself, through the one message function.
        QCOMPARE(o.msgs.texts(), QStringList{o.errors[0].description});
        QCOMPARE(o.msgs.requests[0].title, QStringLiteral("Quillmark"));
        QCOMPARE(o.msgs.requests[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

void TestWidgetsControls::updateRecordWritesWithoutMoving()
{
    Opened o;
    o.fx.addVendors(3);
    BoundTextBox name(&o.window), city(&o.window);
    name.setDataSource(o.dc, QStringLiteral("VENDORNAME"));
    city.setDataSource(o.dc, QStringLiteral("CITY"));
    QVERIFY(o.open(QStringLiteral("VENDOR")));
    o.dc->navigate(qm::ActionMoveNext);
    // The step to V2 has already logged its events; from here on the log must stay empty, as an
    // update in place is no move.
    o.log.clear();
    name.setText(QStringLiteral("Renamed Vendor"));
    QVERIFY(o.dc->updateRecord());
    QCOMPARE(o.fx.vendorField(QStringLiteral("V2"), QStringLiteral("VENDORNAME")).toString(), QStringLiteral("Renamed Vendor"));
    // The city box is bound and empty, and was not touched. The field must stay null and not turn
    // into an empty text.
    QVERIFY(o.fx.vendorField(QStringLiteral("V2"), QStringLiteral("CITY")).isNull());
    QCOMPARE(o.fx.vendorField(QStringLiteral("V1"), QStringLiteral("VENDORNAME")).toString(), QStringLiteral("Vendor 1"));
    QVERIFY(o.log.isEmpty()); // no move: neither Validate nor Reposition
    // Positions count from 0, so 1 is still V2.
    QCOMPARE(o.dc->recordset().absolutePosition(), 1);
    QCOMPARE(o.dc->recordset().value(QStringLiteral("VENDORNAME")).toString(), QStringLiteral("Renamed Vendor"));
    // The update opens and closes the edit by itself. An edit left open would get in the way of
    // the next change.
    QCOMPARE(o.dc->recordset().editMode(), qm::Recordset::EditNone);
}

// ---- bound text box

void TestWidgetsControls::textBoxShowsField_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("text") << "VENDOR"
                          << "VENDORNAME" << QVariant(QStringLiteral("O'Neil Hardware")) << "O'Neil Hardware";
    // The field holds the date as year-month-day, and the box shows it as month/day/year because
    // of the locale set in initTestCase().
    QTest::newRow("date as short date") << "POHDR"
                                        << "ORDERDATE" << QVariant(QStringLiteral("2026-01-15")) << "01/15/2026";
    QTest::newRow("number") << "INVENT"
                            << "UNITCOST" << QVariant(2.5) << "2.5";
    // An invalid QVariant is bound as NULL, and null is shown as an empty box.
    QTest::newRow("empty") << "VENDOR"
                           << "CITY" << QVariant() << "";
}

void TestWidgetsControls::textBoxShowsField()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    Opened o;
    // Table and field names cannot be bound as parameters in SQL, so they are put into the text,
    // while the value itself is bound. The second record holds NULL, so the box must empty on the
    // step forward and fill again on the way back.
    o.fx.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, field), {stored});
    o.fx.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (NULL)").arg(table, field));
    BoundTextBox box(&o.window);
    box.setDataSource(o.dc, field);
    QVERIFY(o.open(table));
    QCOMPARE(box.text(), shown);
    // Loaded again at every position.
    o.dc->navigate(qm::ActionMoveNext);
    QCOMPARE(box.text(), QString());
    o.dc->navigate(qm::ActionMoveFirst);
    QCOMPARE(box.text(), shown);
    // Filling the box from a record must not count as a change. If it did, each visited record
    // would be written back on leaving.
    QVERIFY(!box.isModified());
}

void TestWidgetsControls::textBoxMaxLengthCutsTypedText()
{
    Opened o;
    o.fx.addVendors(1);
    BoundTextBox box(&o.window);
    box.setMaxLength(8);
    box.setDataSource(o.dc, QStringLiteral("VENDORNAME"));
    QVERIFY(o.open(QStringLiteral("VENDOR")));
    // "Vendor 1" is already 8 characters long, the whole of the limit, so without this not one
    // typed letter would get in.
    box.clear();
    QTest::keyClicks(&box, QStringLiteral("ABCDEFGHIJKL"));
    QCOMPARE(box.text(), QStringLiteral("ABCDEFGH"));
    QVERIFY(o.dc->updateRecord());
    QCOMPARE(o.fx.vendorField(QStringLiteral("V1"), QStringLiteral("VENDORNAME")).toString(), QStringLiteral("ABCDEFGH"));
}

void TestWidgetsControls::textBoxWritesOnlyWhatChanged()
{
    Opened o;
    o.keyField = QStringLiteral("ITEMCODE");
    // Shown "0.3" by the box; written back from its text it would lose digits.
    o.fx.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, ITEMDESC1, UNITCOST) VALUES ('HAM', 'Hammer', ?)"), {0.1 + 0.2});
    BoundTextBox desc(&o.window), cost(&o.window);
    desc.setDataSource(o.dc, QStringLiteral("ITEMDESC1"));
    cost.setDataSource(o.dc, QStringLiteral("UNITCOST"));
    QVERIFY(o.open(QStringLiteral("INVENT")));
    QCOMPARE(cost.text(), QStringLiteral("0.3"));
    // Changes the description alone. The update that follows must write this field and leave the
    // cost out, although the cost box is bound to the same record.
    desc.setText(QStringLiteral("Claw Hammer"));
    QVERIFY(o.dc->updateRecord());
    QCOMPARE(o.fx.scalar(QStringLiteral("SELECT ITEMDESC1 FROM INVENT")).toString(), QStringLiteral("Claw Hammer"));
    // With 17 digits the sum prints as 0.30000000000000004, while 0.3 prints as
    // 0.29999999999999999, so a cost written back from the text of the box would be seen here.
    QCOMPARE(exact(o.fx.scalar(QStringLiteral("SELECT UNITCOST FROM INVENT"))), exact(0.1 + 0.2));
}

void TestWidgetsControls::textBoxWritesEverythingOnNewRecord()
{
    Opened o;
    o.fx.addVendors(1);
    BoundTextBox code(&o.window), name(&o.window), city(&o.window);
    code.setDataSource(o.dc, QStringLiteral("VENDORCODE"));
    name.setDataSource(o.dc, QStringLiteral("VENDORNAME"));
    city.setDataSource(o.dc, QStringLiteral("CITY"));
    QVERIFY(o.open(QStringLiteral("VENDOR")));
    qm::Recordset &rs = o.dc->recordset();
    // addNew() makes a new record current, and the bound boxes reload from it, which empties them.
    // The typing has to come after this call.
    QVERIFY(o.dc->guarded([&] { rs.addNew(); }));
    QCOMPARE(name.text(), QString()); // a new record shows empty boxes
    code.setText(QStringLiteral("V2"));
    name.setText(QStringLiteral("New Vendor"));
    // No updateRecord() here: rs.update() collects the texts of the bound boxes itself, so a
    // program's save routine need not copy them.
    QVERIFY(o.dc->guarded([&] { rs.update(); }));
    QCOMPARE(o.fx.vendorCodes(), (QStringList{"V1", "V2"}));
    QCOMPARE(o.fx.vendorField(QStringLiteral("V2"), QStringLiteral("VENDORNAME")).toString(), QStringLiteral("New Vendor"));
    // A box left empty on a new record is stored as null, not as an empty text.
    QVERIFY(o.fx.vendorField(QStringLiteral("V2"), QStringLiteral("CITY")).isNull());
}

void TestWidgetsControls::saveRoutineSetFieldWins()
{
    Opened o;
    o.fx.addVendors(1);
    BoundTextBox name(&o.window), city(&o.window);
    name.setDataSource(o.dc, QStringLiteral("VENDORNAME"));
    city.setDataSource(o.dc, QStringLiteral("CITY"));
    QVERIFY(o.open(QStringLiteral("VENDOR")));
    name.setText(QStringLiteral("Typed Name"));
    city.setText(QStringLiteral("Typed City"));
    qm::Recordset &rs = o.dc->recordset();
    // Both boxes were changed, but the program sets the name itself between edit() and update().
    // For that field the program's value must win over the box; the city, which it does not set,
    // still comes from its box.
    QVERIFY(o.dc->guarded([&] {
        rs.edit();
        rs.setValue(QStringLiteral("VENDORNAME"), QStringLiteral("Name By Save"));
        rs.update();
    }));
    QCOMPARE(o.fx.vendorField(QStringLiteral("V1"), QStringLiteral("VENDORNAME")).toString(), QStringLiteral("Name By Save"));
    QCOMPARE(o.fx.vendorField(QStringLiteral("V1"), QStringLiteral("CITY")).toString(), QStringLiteral("Typed City"));
}

// A value stored by an update and then typed back to what the record held
// when it was shown must be stored too; comparing with what was shown at
// load time instead took it for unchanged and kept the intermediate value.
void TestWidgetsControls::valueTypedBackAfterUpdateIsStored_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text box") << "text";
    QTest::newRow("masked edit box") << "masked";
    QTest::newRow("combo") << "combo";
}

void TestWidgetsControls::valueTypedBackAfterUpdateIsStored()
{
    QFETCH(QString, kind);
    Opened o;
    addListVendors(o.fx);
    o.fx.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, UNITCOST, VENDORCODE) VALUES ('HAM', 5, 'V1')"));
    // A second data control that serves as the list of the combo. It is opened before the combo
    // exists, so the combo has to load its list on request.
    DataControl list(&o.window);
    list.setDatabaseName(qm::Database::defaultPath());
    list.setRecordSource(RecordSource::ofTable(QStringLiteral("VENDOR")));
    QVERIFY(list.refresh());
    // The control is also a child of the window. Declared after o and list, the pointer is
    // destroyed before them: deleting a child takes it out of its parent, so there is no second
    // deletion, and a combo goes before its list does.
    std::unique_ptr<QWidget> control;
    // Hides the three control classes behind one function, so the steps at the end of the test are
    // the same for all of them.
    std::function<void(const QString &)> type;
    QString original, changed;
    if (kind == QStringLiteral("text")) {
        auto *b = new BoundTextBox(&o.window);
        b->setDataSource(o.dc, QStringLiteral("ITEMCODE"));
        type = [b](const QString &t) { b->setText(t); };
        original = QStringLiteral("HAM");
        changed = QStringLiteral("SAW");
        control.reset(b);
    } else if (kind == QStringLiteral("masked")) {
        auto *b = new MaskedEditBox(&o.window);
        b->setFormat(qm::fmt::Money);
        b->setDataSource(o.dc, QStringLiteral("UNITCOST"));
        type = [b](const QString &t) { b->setText(t); };
        // The original is given in the form in which the box shows it, "5.00" for the stored 5, as
        // a user would type it back.
        original = QStringLiteral("5.00");
        changed = QStringLiteral("6");
        control.reset(b);
    } else {
        auto *c = new BoundCombo(&o.window);
        c->setRowSource(&list, QStringLiteral("VENDORNAME"), QStringLiteral("VENDORCODE"));
        // The refresh of the list took place before this combo was connected to it, so no later
        // signal will fill it; it is loaded by hand.
        c->reloadList();
        c->setDataSource(o.dc, QStringLiteral("VENDORCODE"));
        type = [c](const QString &t) { c->setText(t); };
        original = QStringLiteral("Acme Supply");
        changed = QStringLiteral("Zenith Tools");
        control.reset(c);
    }
    QVERIFY(o.open(QStringLiteral("INVENT")));
    // Asks the database and not the record set, so that a value kept in memory but not written
    // would be noticed. The figure is compared through exact(), the two texts as they are.
    auto stored = [&] {
        const QString f = kind == QStringLiteral("text")     ? QStringLiteral("ITEMCODE")
                          : kind == QStringLiteral("masked") ? QStringLiteral("UNITCOST")
                                                             : QStringLiteral("VENDORCODE");
        const QVariant v = o.fx.scalar(QStringLiteral("SELECT %1 FROM INVENT").arg(f));
        return kind == QStringLiteral("masked") ? exact(v) : v.toString();
    };
    // The rounds run HAM, SAW, HAM for the text box, 5, 6, 5 for the masked edit box, and V1, V3,
    // V1 for the combo. The check after the first update makes sure that there is something to
    // change back.
    const QString before = stored();
    type(changed);
    QVERIFY(o.dc->updateRecord());
    QVERIFY(stored() != before);
    type(original);
    QVERIFY(o.dc->updateRecord());
    QCOMPARE(stored(), before);
    QVERIFY(o.errors.isEmpty());
}

// ---- masked edit box

void TestWidgetsControls::maskedShowsByFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    // The amount format groups thousands and shows two decimals, with parentheses for a negative
    // amount. Zero is shown as "0.00" while null leaves the box empty, so the two can be told
    // apart.
    QTest::newRow("amount") << qm::fmt::Money << QVariant(1234.5) << "1,234.50";
    QTest::newRow("negative amount") << qm::fmt::Money << QVariant(-5.0) << "(5.00)";
    QTest::newRow("large amount") << qm::fmt::Money << QVariant(1234567.891) << "1,234,567.89";
    QTest::newRow("zero amount") << qm::fmt::Money << QVariant(0.0) << "0.00";
    // Four decimals for a rate: 0.08375 is shown as 0.0838. What the box gives back must still be
    // 0.08375, which the test checks further down.
    QTest::newRow("rate") << qm::fmt::Rate << QVariant(0.08375) << "0.0838";
    QTest::newRow("quantity") << qm::fmt::Quantity << QVariant(1234.0) << "1,234";
    QTest::newRow("empty") << qm::fmt::Money << QVariant() << "";
}

void TestWidgetsControls::maskedShowsByFormat()
{
    QFETCH(QString, format);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    // From a program's own value, and bound to a stored one.
    MaskedEditBox loose;
    loose.setFormat(format);
    loose.setValue(value);
    QCOMPARE(loose.text(), shown);

    Opened o;
    o.fx.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, UNITCOST) VALUES ('HAM', ?)"), {value});
    MaskedEditBox box(&o.window);
    box.setFormat(format);
    box.setDataSource(o.dc, QStringLiteral("UNITCOST"));
    QVERIFY(o.open(QStringLiteral("INVENT")));
    QCOMPARE(box.text(), shown);
    // Just the null value is no number; zero is one, although number() gives 0 for both.
    QCOMPARE(box.isNumeric(), !value.isNull());
    // The box gives the full value and not the one on show: 1234567.891 comes back with all its
    // decimals though "1,234,567.89" is displayed.
    if (!value.isNull())
        QCOMPARE(exact(box.number()), exact(value));
    else
        QVERIFY(box.value().isNull());
}

void TestWidgetsControls::maskedGivesExactStoredNumber()
{
    Opened o;
    o.keyField = QStringLiteral("ITEMCODE");
    o.fx.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, ITEMDESC1, MARKUP) VALUES ('HAM', 'Hammer', 0.08375)"));
    MaskedEditBox markup(&o.window);
    markup.setFormat(qm::fmt::Rate);
    markup.setDataSource(o.dc, QStringLiteral("MARKUP"));
    BoundTextBox desc(&o.window);
    desc.setDataSource(o.dc, QStringLiteral("ITEMDESC1"));
    QVERIFY(o.open(QStringLiteral("INVENT")));
    QCOMPARE(markup.text(), QStringLiteral("0.0838"));
    QCOMPARE(exact(markup.number()), exact(0.08375));
    QCOMPARE(exact(markup.value()), exact(0.08375));

    // An update of another field keeps the number exactly as stored.
    desc.setText(QStringLiteral("Claw Hammer"));
    // The rate box is bound to the same record and shows a rounded text. It was not changed, so
    // this update must not write "0.0838" over 0.08375.
    QVERIFY(o.dc->updateRecord());
    QCOMPARE(exact(o.fx.scalar(QStringLiteral("SELECT MARKUP FROM INVENT"))), exact(0.08375));

    // Typed text is the number typed.
    markup.setText(QStringLiteral("0.09"));
    // Once the text is changed, the number kept behind the box no longer counts and the text is
    // read instead. Asking for the number does this, without waiting for the box to lose the
    // focus.
    QCOMPARE(exact(markup.number()), exact(0.09));
    QVERIFY(o.dc->updateRecord());
    QCOMPARE(exact(o.fx.scalar(QStringLiteral("SELECT MARKUP FROM INVENT"))), exact(0.09));

    // A program's own value is kept exactly too.
    MaskedEditBox loose;
    loose.setFormat(qm::fmt::Money);
    loose.setNumber(2.0 / 3.0);
    // Two thirds are shown as 0.67. Setting a number from the program keeps it whole behind the
    // rounded text, also in a box that is bound to nothing.
    QCOMPARE(loose.text(), QStringLiteral("0.67"));
    QCOMPARE(exact(loose.number()), exact(2.0 / 3.0));
}

void TestWidgetsControls::maskedTypedNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<double>("number");
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank") << "   " << false << 0.0;
    QTest::newRow("digits then letters") << "12abc" << false << 0.0;
    // Commas are accepted just where thousands are separated: "1,234.50" is a number and "1,2,3"
    // is not, rather than being read as 123.
    QTest::newRow("separators out of place") << "1,2,3" << false << 0.0;
    QTest::newRow("with separators") << "1,234.50" << true << 1234.5;
    // Parentheses stand for a minus, so a negative amount can be typed in the form in which the
    // box itself shows it.
    QTest::newRow("parentheses") << "(5.00)" << true << -5.0;
    QTest::newRow("minus") << "-5" << true << -5.0;
    QTest::newRow("spaces around") << " 7.25 " << true << 7.25;
}

void TestWidgetsControls::maskedTypedNumber()
{
    QFETCH(QString, typed);
    QFETCH(bool, numeric);
    QFETCH(double, number);
    MaskedEditBox box;
    box.setFormat(qm::fmt::Money);
    // Starts from a number that is not in the table. If a refused text left the old number in
    // place, number() would give 99 instead of 0.
    box.setNumber(99.0);
    box.setText(typed);
    QCOMPARE(box.isNumeric(), numeric);
    QCOMPARE(exact(box.number()), exact(number));
    // Blank text counts as no value and gives null. Other text that is no number is given back
    // unchanged, so that the engine can refuse it and the user is told.
    if (typed.trimmed().isEmpty())
        QVERIFY(box.value().isNull());
    else if (!numeric)
        QCOMPARE(box.value(), QVariant(typed));
}

void TestWidgetsControls::maskedTakesFormatOnLeaving()
{
    QWidget w;
    auto *box = new MaskedEditBox(&w);
    auto *other = new QLineEdit(&w);
    box->setFormat(qm::fmt::Money);
    box->setNumber(1.0);
    w.show();
    w.activateWindow();
    // Without an active window setFocus() does not give the box the focus, and the leaving on
    // which the format depends would not take place.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // The typed digits replace "1.00" instead of being added to it.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("1234.5"));
    // While the box has the focus the text stays as typed; separators put in between the keys
    // would move the cursor under the user.
    QCOMPARE(box->text(), QStringLiteral("1234.5"));
    other->setFocus();
    QTRY_COMPARE(box->text(), QStringLiteral("1,234.50"));
    QCOMPARE(exact(box->number()), exact(1234.5));
    // In a QLineEdit, setText() clears the modified flag. The box must keep the change known
    // through its own reformatting, or the typed amount would not be written.
    QVERIFY(box->isModified()); // still a change to be written
}

// A number typed and formatted on leaving must not stay behind the box once
// its text is emptied or retyped: the box gives back only what it shows.
void TestWidgetsControls::maskedGivesOnlyTheNumberItShows_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("steps"); // "type X", "leave", "empty"
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QVariant>("value"); // after the steps, and what an update stores
    const QString cost = QStringLiteral("UNITCOST"), qty = QStringLiteral("INVENTQTY");
    // An invalid QVariant stands for null, both as the value stored at the start and as the one
    // expected at the end.
    const QVariant none;
    QTest::newRow("typed, left, emptied") << cost << qm::fmt::Money << none << QStringList{"type 15", "leave", "empty"} << ""
                                          << none;
    // The second "leave" formats an empty box. Neither the typed 8 nor the stored 3 may come back
    // with it.
    QTest::newRow("typed, left, emptied, left")
        << qty << qm::fmt::Quantity9 << QVariant(3.0) << QStringList{"type 8", "leave", "empty", "leave"} << "" << none;
    QTest::newRow("typed, left, emptied over a stored value")
        << cost << qm::fmt::Money << QVariant(2.5) << QStringList{"type 15", "leave", "empty"} << "" << none;
    QTest::newRow("typed, left, retyped") << cost << qm::fmt::Money << none << QStringList{"type 15", "leave", "type 20"} << "20"
                                          << QVariant(20.0);
    // A text as the expected value marks a row whose entry is no number; the test tells the cases
    // apart by the type of this variant.
    QTest::newRow("typed, left, retyped as text") << cost << qm::fmt::Money << none << QStringList{"type 15", "leave", "type abc"}
                                                  << "abc" << QVariant(QStringLiteral("abc"));
    QTest::newRow("typed twice, left twice")
        << qty << qm::fmt::Quantity9 << none << QStringList{"type 8", "leave", "type 12", "leave"} << "12" << QVariant(12.0);
    QTest::newRow("loaded, emptied") << cost << qm::fmt::Money << QVariant(1234.5678) << QStringList{"empty"} << "" << none;
    // Typing what is already on show is still an entry: the stored 1234.5678 becomes 1234.57. The
    // next row leaves the box without typing, and there the stored figure is kept in full.
    QTest::newRow("loaded, retyped to its shown text") << cost << qm::fmt::Money << QVariant(1234.5678)
                                                       << QStringList{"type 1234.57", "leave"} << "1,234.57" << QVariant(1234.57);
    QTest::newRow("loaded, passed through") << cost << qm::fmt::Money << QVariant(1234.5678) << QStringList{"leave"} << "1,234.57"
                                            << QVariant(1234.5678);
}

void TestWidgetsControls::maskedGivesOnlyTheNumberItShows()
{
    QFETCH(QString, field);
    QFETCH(QString, format);
    QFETCH(QVariant, stored);
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    QFETCH(QVariant, value);
    Opened o;
    o.keyField = QStringLiteral("ITEMCODE");
    o.fx.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, %1) VALUES ('HAM', ?)").arg(field), {stored});
    auto *box = new MaskedEditBox(&o.window);
    box->setFormat(format);
    box->setDataSource(o.dc, field);
    auto *other = new QLineEdit(&o.window);
    other->move(0, 40);
    QVERIFY(o.open(QStringLiteral("INVENT")));
    o.window.show();
    o.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&o.window));
    // "empty" selects the text and deletes it with Backspace. "type X" does the same and then
    // types what follows the five characters of "type ". "leave" gives the focus to the other
    // field, which makes the box format its text.
    for (const QString &step : steps) {
        if (step == QStringLiteral("leave")) {
            other->setFocus();
            QTRY_VERIFY(other->hasFocus());
            continue;
        }
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        if (step.startsWith(QStringLiteral("type ")))
            QTest::keyClicks(box, step.mid(5));
    }
    QCOMPARE(box->text(), shown);
    // A double is expected as a number, a text as an entry that is no number, and an invalid
    // variant as empty. For the last two, number() is 0, so callers need isNumeric() or entry() to
    // tell them from a real zero.
    const bool numeric = value.isValid() && value.typeId() == QMetaType::Double;
    QCOMPARE(box->isNumeric(), numeric);
    QCOMPARE(exact(box->number()), exact(numeric ? value : QVariant(0.0)));
    const qm::fmt::NumberEntry entry = box->entry();
    QCOMPARE(entry.kind, numeric           ? qm::fmt::NumberEntry::Number
                         : value.isValid() ? qm::fmt::NumberEntry::NotANumber
                                           : qm::fmt::NumberEntry::Empty);
    // entry() has to agree with isNumeric() and number(), since all three speak of the same text.
    QCOMPARE(exact(entry.value), exact(numeric ? value : QVariant(0.0)));
    if (value.typeId() == QMetaType::QString)
        QCOMPARE(box->value(), value);
    else
        QCOMPARE(exact(box->value()), exact(value));
    if (!numeric && value.isValid())
        return; // text the engine refuses for a number field: not stored
    QVERIFY(o.dc->updateRecord());
    QVERIFY(o.errors.isEmpty());
    // exact() writes "null" for a null field, so a 0 stored in place of an emptied value would
    // fail here.
    QCOMPARE(exact(o.fx.scalar(QStringLiteral("SELECT %1 FROM INVENT").arg(field))), exact(value));
}

// ---- bound combo

void TestWidgetsControls::comboListAndText_data()
{
    // The combo depends on two data controls, the one with its list and the one with its record.
    // Forms may refresh them in either order and must end with the same text, so both orders are
    // run.
    QTest::addColumn<bool>("listFirst");
    QTest::newRow("list refreshed first") << true;
    QTest::newRow("data refreshed first") << false;
}

void TestWidgetsControls::comboListAndText()
{
    QFETCH(bool, listFirst);
    Opened o;
    o.keyField = QStringLiteral("ORDERNO");
    addListVendors(o.fx);
    // The doubled apostrophe is how SQL writes a single one within a text; the stored name is
    // O'Neil Hardware.
    o.fx.exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, VENDORNAME) VALUES ('100', 'O''Neil Hardware')"));
    o.fx.exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, VENDORNAME) VALUES ('101', 'Walk-in Vendor')"));
    DataControl list(&o.window);
    list.setDatabaseName(qm::Database::defaultPath());
    list.setRecordSource(RecordSource::ofTable(QStringLiteral("VENDOR")));
    BoundCombo combo(&o.window);
    // Without a third argument there is no separate code column: the combo shows the vendor name
    // and also stores that name.
    combo.setRowSource(&list, QStringLiteral("VENDORNAME"));
    combo.setDataSource(o.dc, QStringLiteral("VENDORNAME"));
    o.dc->setRecordSource(RecordSource::ofTable(QStringLiteral("POHDR")));
    if (listFirst) {
        QVERIFY(list.refresh());
        QVERIFY(o.dc->refresh());
    } else {
        QVERIFY(o.dc->refresh());
        // Here the record is loaded while the list is still empty. Once the list arrives, the
        // combo has to find the entry for the text it already shows.
        QVERIFY(list.refresh());
    }
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    QCOMPARE(items, (QStringList{"Acme Supply", "O'Neil Hardware", "Zenith Tools"}));
    QCOMPARE(combo.text(), QStringLiteral("O'Neil Hardware"));

    // The selected entry is a bookmark of the list's record set.
    qm::Recordset &lrs = list.recordset();
    QVERIFY(combo.selectedItem() != 0);
    // The selected entry leads back to its record: with the bookmark, a program can move the
    // list's record set there and read other fields, here the code that belongs to the chosen
    // name.
    QVERIFY(list.guarded([&] { lrs.setBookmark(combo.selectedItem()); }));
    QCOMPARE(lrs.value(QStringLiteral("VENDORCODE")).toString(), QStringLiteral("V2"));

    // A stored name that is not in the list shows as it is; nothing selected.
    o.dc->navigate(qm::ActionMoveNext);
    QCOMPARE(combo.text(), QStringLiteral("Walk-in Vendor"));
    QCOMPARE(combo.selectedItem(), qm::Bookmark(0));
    // Setting a text that is in the list also selects its entry, so the bookmark now leads to V3.
    combo.setText(QStringLiteral("Zenith Tools"));
    QVERIFY(list.guarded([&] { lrs.setBookmark(combo.selectedItem()); }));
    QCOMPARE(lrs.value(QStringLiteral("VENDORCODE")).toString(), QStringLiteral("V3"));
    // A name that is not in the list clears the selection and the bound text, but stays in the
    // box. The combo stores what it shows, so the update writes it all the same.
    combo.setEditText(QStringLiteral("Nobody Known"));
    QCOMPARE(combo.selectedItem(), qm::Bookmark(0));
    QCOMPARE(combo.boundText(), QString());
    QVERIFY(o.dc->updateRecord());
    QCOMPARE(o.fx.scalar(QStringLiteral("SELECT VENDORNAME FROM POHDR WHERE ORDERNO = '101'")).toString(),
             QStringLiteral("Nobody Known"));
}

// The same two refresh orders apply, so the table is shared. A column added there has to be
// fetched or ignored by both tests.
void TestWidgetsControls::comboBoundColumnStoresCode_data() { comboListAndText_data(); }

void TestWidgetsControls::comboBoundColumnStoresCode()
{
    QFETCH(bool, listFirst);
    Opened o;
    o.keyField = QStringLiteral("ITEMCODE");
    addListVendors(o.fx);
    o.fx.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, VENDORCODE) VALUES ('HAM', 'V2')"));
    o.fx.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, VENDORCODE) VALUES ('SAW', 'V9')"));
    DataControl list(&o.window);
    list.setDatabaseName(qm::Database::defaultPath());
    list.setRecordSource(RecordSource::ofTable(QStringLiteral("VENDOR")));
    BoundCombo combo(&o.window);
    // Here the combo shows one column and stores another: the user sees the vendor's name, and the
    // record gets its code.
    combo.setRowSource(&list, QStringLiteral("VENDORNAME"), QStringLiteral("VENDORCODE"));
    combo.setDataSource(o.dc, QStringLiteral("VENDORCODE"));
    o.dc->setRecordSource(RecordSource::ofTable(QStringLiteral("INVENT")));
    if (listFirst) {
        QVERIFY(list.refresh());
        QVERIFY(o.dc->refresh());
    } else {
        QVERIFY(o.dc->refresh());
        QVERIFY(list.refresh());
    }
    // When the record comes first, the code V2 has no name yet; it has to be translated once the
    // list is there.
    QCOMPARE(combo.text(), QStringLiteral("O'Neil Hardware")); // the name for the stored code
    QCOMPARE(combo.boundText(), QStringLiteral("V2"));
    QVERIFY(combo.selectedItem() != 0);
    // Replacing the code by its name is the combo's own doing and no change by the user, so the
    // record must not be written on that account.
    QVERIFY(!combo.isModified());

    // Choosing by name has to end in the code: the text is Zenith Tools, the bound text and the
    // stored field are V3.
    combo.setText(QStringLiteral("Zenith Tools"));
    QCOMPARE(combo.boundText(), QStringLiteral("V3"));
    QVERIFY(o.dc->updateRecord());
    QCOMPARE(o.fx.scalar(QStringLiteral("SELECT VENDORCODE FROM INVENT WHERE ITEMCODE = 'HAM'")).toString(),
             QStringLiteral("V3"));

    // A stored code that is not in the list shows as it is and, untouched, is kept.
    o.dc->navigate(qm::ActionMoveNext);
    QCOMPARE(combo.text(), QStringLiteral("V9"));
    // Nothing was changed, so the unknown code must survive the update. Looking it up in the list
    // finds no entry, and storing that result would wipe it out.
    QVERIFY(o.dc->updateRecord());
    QCOMPARE(o.fx.scalar(QStringLiteral("SELECT VENDORCODE FROM INVENT WHERE ITEMCODE = 'SAW'")).toString(),
             QStringLiteral("V9"));
    QVERIFY(o.errors.isEmpty());
}

void TestWidgetsControls::comboClickOnChoosing_data()
{
    // Click stands for a choice made by the user, with the mouse or a key. Text set by the program
    // and a newly loaded record change the selection too, but must not send it.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("clicks");
    QTest::newRow("entry clicked in the list") << "popup" << 1;
    QTest::newRow("down arrow key") << "key" << 1;
    QTest::newRow("text set by the program") << "program" << 0;
    QTest::newRow("record loaded") << "reposition" << 0;
}

void TestWidgetsControls::comboClickOnChoosing()
{
    QFETCH(QString, how);
    QFETCH(int, clicks);
    Opened o;
    addListVendors(o.fx);
    DataControl list(&o.window);
    list.setDatabaseName(qm::Database::defaultPath());
    list.setRecordSource(RecordSource::ofTable(QStringLiteral("VENDOR")));
    QVERIFY(list.refresh());
    auto *combo = new BoundCombo(&o.window);
    combo->setGeometry(10, 10, 200, 24);
    combo->setRowSource(&list, QStringLiteral("VENDORNAME"));
    combo->reloadList();
    combo->setDataSource(o.dc, QStringLiteral("VENDORNAME"));
    int got = 0;
    // Connected before the table is opened, so a Click sent by the loading of the first record
    // would be counted and would fail the test.
    QObject::connect(combo, &BoundCombo::Click, combo, [&] { ++got; });
    QVERIFY(o.open(QStringLiteral("VENDOR")));
    o.window.show();
    o.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&o.window));
    combo->setFocus();
    if (how == QStringLiteral("popup")) {
        combo->showPopup();
        QAbstractItemView *view = combo->view();
        QTRY_VERIFY(view->isVisible());
        // Entry 1 of the list is O'Neil Hardware. The click goes to the viewport, since that is
        // the part of an item view that takes mouse events, and visualRect() gives positions
        // within it.
        const QRect r = view->visualRect(view->model()->index(1, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        QTRY_COMPARE(got, clicks);
        QCOMPARE(combo->text(), QStringLiteral("O'Neil Hardware"));
    } else if (how == QStringLiteral("key")) {
        // The first record shows Acme Supply, entry 0, so one press of the key arrives at entry 1.
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->text(), QStringLiteral("O'Neil Hardware"));
    } else if (how == QStringLiteral("program")) {
        combo->setText(QStringLiteral("Zenith Tools"));
        // Two ways for a program to change the entry, first by text and then by index; neither may
        // count as a click.
        combo->setCurrentIndex(0);
    } else {
        o.dc->navigate(qm::ActionMoveNext);
        QCOMPARE(combo->text(), QStringLiteral("O'Neil Hardware"));
    }
    // Lets events that are still waiting arrive. Without it, an expected count of 0 could be met
    // just because the signal had not come yet.
    QCoreApplication::processEvents();
    QCOMPARE(got, clicks);
    QVERIFY(combo->selectedItem() != 0);
}

void TestWidgetsControls::lostFocus_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text box") << "text";
    QTest::newRow("masked edit box") << "masked";
    QTest::newRow("combo") << "combo";
}

// The three controls are used without a data source: the signal depends on the focus alone and not
// on being bound.
void TestWidgetsControls::lostFocus()
{
    QFETCH(QString, kind);
    QWidget w;
    QWidget *control;
    int lost = 0;
    if (kind == QStringLiteral("text")) {
        auto *b = new BoundTextBox(&w);
        QObject::connect(b, &BoundTextBox::lostFocus, b, [&] { ++lost; });
        control = b;
    } else if (kind == QStringLiteral("masked")) {
        auto *b = new MaskedEditBox(&w);
        QObject::connect(b, &MaskedEditBox::lostFocus, b, [&] { ++lost; });
        control = b;
    } else {
        auto *c = new BoundCombo(&w);
        // The combo needs entries, because the second half of the test drops its list down.
        c->addItems({QStringLiteral("Acme Supply"), QStringLiteral("Zenith Tools")});
        QObject::connect(c, &BoundCombo::lostFocus, c, [&] { ++lost; });
        control = c;
    }
    control->setGeometry(10, 10, 200, 24);
    auto *other = new QLineEdit(&w);
    other->setGeometry(10, 50, 200, 24);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    control->setFocus();
    QTRY_VERIFY(control->hasFocus());
    // Taking the focus must not be reported as losing it; the count goes up when the other field
    // gets it.
    QCOMPARE(lost, 0);
    other->setFocus();
    QTRY_COMPARE(lost, 1);

    // Its own list dropping down is no leaving.
    if (auto *c = qobject_cast<BoundCombo *>(control)) {
        c->setFocus();
        QTRY_VERIFY(c->hasFocus());
        c->showPopup();
        QTRY_VERIFY(c->view()->isVisible());
        QCoreApplication::processEvents();

        // Opening the list moves the focus into the popup, but the user is still working in the
        // same control. A form that checks the entry in its lostFocus handler would otherwise do
        // so in the middle of a choice.
        QCOMPARE(lost, 1);
        c->hidePopup();
    }
    // Qt gives this reason when a popup such as a context menu takes the keyboard. The event is
    // sent directly, so the rule is checked for all three controls without opening a menu.
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(control, &popup);
    QCOMPARE(lost, 1);
}

// ---- bound grid

void TestWidgetsControls::gridColumns_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("cells");
    // The three cells are the two records in order and then the empty row for adding, which shows
    // nothing in any column. Widths are in twips.
    QTest::newRow("text, left") << 0 << "Item Code"
                                << "ITEMCODE" << int(Qt::AlignLeft) << 1200 << QStringList{"HAM", "SAW", ""};
    // The Fixed format shows two decimals and no thousands separator: 1234.5 becomes "1234.50".
    QTest::newRow("Fixed, right") << 1 << "Unit Cost"
                                  << "UNITCOST" << int(Qt::AlignRight) << 1100 << QStringList{"1234.50", "3.00", ""};
    // General Number shows the figure with just the decimals it has, so 2.5 stays "2.5".
    QTest::newRow("General Number, right") << 2 << "Qty"
                                           << "INVENTQTY" << int(Qt::AlignRight) << 900 << QStringList{"2.5", "1234.5", ""};
    // SAW has no markup, and null is shown as an empty cell and not as 0.
    QTest::newRow("no format, centred") << 3 << "Markup"
                                        << "MARKUP" << int(Qt::AlignHCenter) << 700 << QStringList{"0.25", "", ""};
}

void TestWidgetsControls::gridColumns()
{
    QFETCH(int, col);
    QFETCH(QString, caption);
    QFETCH(QString, field);
    QFETCH(int, alignment);
    QFETCH(int, width);
    QFETCH(QStringList, cells);
    GridOpened g(QStringLiteral("INVENT"));
    g.keyField = QStringLiteral("ITEMCODE");
    g.fx.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, UNITCOST, INVENTQTY, MARKUP) VALUES ('HAM', 1234.5, 2.5, 0.25)"));
    g.fx.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, UNITCOST, INVENTQTY) VALUES ('SAW', 3, 1234.5)"));
    g.grid->setColumns({GridColumn{QStringLiteral("Item Code"), QStringLiteral("ITEMCODE"), Qt::AlignLeft, {}, 1200},
                        GridColumn{QStringLiteral("Unit Cost"), QStringLiteral("UNITCOST"), Qt::AlignRight, qm::fmt::Fixed, 1100},
                        GridColumn{QStringLiteral("Qty"), QStringLiteral("INVENTQTY"), Qt::AlignRight, qm::fmt::GeneralNumber, 900},
                        GridColumn{QStringLiteral("Markup"), QStringLiteral("MARKUP"), Qt::AlignHCenter, {}, 700}});
    // Adds the empty row at the end, so two records give the three rows that are checked below.
    g.grid->setAllowAddNew(true);
    g.grid->setCaption(QStringLiteral("Inventory"));
    QVERIFY(g.dc->refresh());
    QCOMPARE(g.grid->caption(), QStringLiteral("Inventory"));
    QCOMPARE(g.grid->columnCount(), 4);
    QCOMPARE(g.grid->model()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString(), caption);
    QCOMPARE(g.grid->columnDataField(col), field);
    // The view works in pixels, so the design width goes through the same conversion before it is
    // compared.
    QCOMPARE(g.grid->view()->columnWidth(col), qm::twips(width));
    QCOMPARE(g.grid->model()->rowCount(), 3); // two rows and the empty new row
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(g.cell(r, col), cells[r]);
        const int align = g.grid->model()->data(g.grid->model()->index(r, col), Qt::TextAlignmentRole).toInt();
        // The model may add a vertical alignment to the flags; the mask leaves the horizontal
        // part, which is what the column sets.
        QCOMPARE(align & int(Qt::AlignHorizontal_Mask), alignment);
    }
}

// Captions wider than their column wrap, the header grows to the tallest,
// and the columns keep their design widths.
void TestWidgetsControls::gridCaptionsShowWhole_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<int>>("widths"); // twips
    QTest::newRow("narrow percent column") << QStringList{"Item Code", "Markup %"} << QList<int>{1185, 720};
    QTest::newRow("two words in a narrow column") << QStringList{"Suggested Price", "Profit Amt"} << QList<int>{945, 945};
    QTest::newRow("three words") << QStringList{"Vendor Id No", "Avg Cost per Unit"} << QList<int>{800, 900};
    QTest::newRow("all fit") << QStringList{"Item Code", "Name"} << QList<int>{1185, 2220};
}

void TestWidgetsControls::gridCaptionsShowWhole()
{
    QFETCH(QStringList, captions);
    QFETCH(QList<int>, widths);
    auto headerOf = [](BoundGrid &g) { return g.view()->horizontalHeader(); };
    // A second grid with a caption of one letter gives the height of a header of one line in the
    // current style. Measuring it avoids fixed pixel counts that would differ from one platform to
    // another.
    GridOpened plain;
    plain.grid->setColumns({GridColumn{QStringLiteral("A"), QStringLiteral("VENDORCODE"), Qt::AlignLeft, {}, 2000}});
    plain.showWindow();
    GridOpened g;
    QVector<GridColumn> cols;
    for (int i = 0; i < captions.size(); ++i)
        cols << GridColumn{captions[i], QStringLiteral("VENDORCODE"), Qt::AlignLeft, {}, widths[i]};
    // Captions and widths are known without any data, so the table is not opened here.
    g.grid->setColumns(cols);
    g.grid->view()->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter); // as the lists set it
    g.showWindow();
    QHeaderView *header = headerOf(*g.grid);
    const QFontMetrics fm = header->fontMetrics();
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Header height less one line of text is what the style adds around the text. This much is
    // expected on top of the wrapped text as well.
    const int chrome = headerOf(*plain.grid)->height() - fm.height(); // frame and margins of a one-line header
    bool wraps = false;
    for (int i = 0; i < captions.size(); ++i) {
        QCOMPARE(header->sectionSize(i), qm::twips(widths[i]));
        // The room for a caption is the section less the margin on both sides. The height of 65536
        // pixels is there so that it does not limit the wrapped text.
        const QRect room(0, 0, header->sectionSize(i) - margin, 1 << 16);
        const int need = fm.boundingRect(room, Qt::TextWordWrap, captions[i]).height();
        wraps = wraps || need > fm.height();
        // Checked against each caption in turn, so the header has to be high enough for the
        // tallest of them.
        QVERIFY2(header->height() >= chrome + need, qPrintable(captions[i]));
        // A caption either fits in its width or is broken into lines. A single word wider than its
        // column cannot be wrapped at a space and would fail here, so the table has to use
        // captions that can be.
        QVERIFY(fm.horizontalAdvance(captions[i]) <= room.width() || need > fm.height());
    }
    // A header whose captions all fit stays one line high.
    if (!wraps)
        QCOMPARE(header->height(), headerOf(*plain.grid)->height());
}

void TestWidgetsControls::gridCurrentCellAndNewText()
{
    GridOpened g;
    g.fx.addVendor(QStringLiteral("V1"), QStringLiteral("Acme Supply"), QStringLiteral("Austin"));
    g.fx.addVendor(QStringLiteral("V2"), QStringLiteral("Bolt Works"), QStringLiteral("Boston"));
    g.fx.addVendor(QStringLiteral("V3"), QStringLiteral("Cog Co"), QStringLiteral("Chicago"));
    g.vendorColumns();
    g.grid->setAllowUpdate(true);
    QVERIFY(g.dc->refresh());
    // Takes the row first and then the column: row 1 is V2, column 2 the name.
    g.grid->setCurrentCell(1, 2);
    QCOMPARE(g.grid->row(), 1);
    QCOMPARE(g.grid->col(), 2);
    QCOMPARE(g.current(), QStringLiteral("V2")); // the record set follows the grid's row
    QCOMPARE(g.grid->columnText(0), QStringLiteral("V2"));
    QCOMPARE(g.grid->columnText(1), QStringLiteral("Boston"));
    QCOMPARE(g.grid->columnValue(2).toString(), QStringLiteral("Bolt Works"));

    // While BeforeColUpdate runs, the grid already gives the new text for the column being
    // changed, so a handler can check it before anything is stored. The old value comes with the
    // signal.
    QVERIFY(g.grid->editCell(1, 1, QStringLiteral("Bangor")));
    // old value, the new text as columnText and columnValue, another column as it is
    QCOMPARE(g.inBeforeColUpdate, (QStringList{"Boston", "Bangor", "Bangor", "V2"}));
    QCOMPARE(g.grid->columnText(1), QStringLiteral("Bangor"));
    // Editing a cell makes it the current one: the column moves from 2 to 1.
    QCOMPARE(g.grid->col(), 1);
}

void TestWidgetsControls::gridCellChangeChecked_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("accepted") << false;
    QTest::newRow("cancelled") << true;
}

void TestWidgetsControls::gridCellChangeChecked()
{
    QFETCH(bool, cancel);
    GridOpened g;
    g.fx.addVendor(QStringLiteral("V1"), QStringLiteral("Acme Supply"), QStringLiteral("Austin"));
    g.fx.addVendor(QStringLiteral("V2"), QStringLiteral("Bolt Works"), QStringLiteral("Boston"));
    g.vendorColumns();
    g.grid->setAllowUpdate(true);
    // The bool becomes 0 or 1, and 1 refuses the change.
    g.cancelColUpdate = cancel;
    QVERIFY(g.dc->refresh());
    // The result tells whether the change was stored, so a refusal by the handler can be seen by
    // the caller too.
    QCOMPARE(g.grid->editCell(1, 1, QStringLiteral("Bangor")), !cancel);
    const QString kept = cancel ? QStringLiteral("Boston") : QStringLiteral("Bangor");
    QCOMPARE(g.fx.vendorField(QStringLiteral("V2"), QStringLiteral("CITY")).toString(), kept);
    // The grid and the table must agree in both cases. After a refusal the cell goes back to
    // "Boston" and does not go on showing the text that was turned down.
    QCOMPARE(g.cell(1, 1), kept);
    if (cancel) {
        QCOMPARE(g.events, QStringList{"BeforeColUpdate 1"});
    } else {
        QCOMPARE(g.events, (QStringList{"BeforeColUpdate 1", "AfterColUpdate 1"}));
        QCOMPARE(g.storedAtAfterColUpdate.toString(), QStringLiteral("Bangor")); // stored before AfterColUpdate
    }
    // A refused change must not leave the record in edit mode, or a later update could still write
    // it.
    QCOMPARE(g.dc->recordset().editMode(), qm::Recordset::EditNone);
    QCOMPARE(g.fx.vendorField(QStringLiteral("V1"), QStringLiteral("CITY")).toString(), QStringLiteral("Austin"));
}

// The cell editor opens on the exact figure; closing it on the text it
// opened with stores nothing (no check, no recompute), where writing the
// text back used to round the stored figure to what the column shows.
void TestWidgetsControls::gridEditorStoresOnlyChangedText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("steps"); // after F2: "type X", "Return", "Tab", "Esc"
    QTest::addColumn<QString>("editorText");
    QTest::addColumn<QVariant>("after"); // stored afterwards
    QTest::addColumn<bool>("changed");   // the change events ran
    const QString fixed = qm::fmt::Fixed, general = qm::fmt::GeneralNumber;
    const QString cost = QStringLiteral("UNITCOST");
    // The column shows 1234.57, but the editor opens with 1234.5678. Closed with Return on that
    // same text, it must store nothing and send no change events.
    QTest::newRow("cost, Return") << cost << fixed << QVariant(1234.5678) << QStringList{"Return"} << "1234.5678"
                                  << QVariant(1234.5678) << false;
    QTest::newRow("markup, Return") << "MARKUP" << fixed << QVariant(0.123456) << QStringList{"Return"} << "0.123456"
                                    << QVariant(0.123456) << false;
    QTest::newRow("value, Tab") << "INVENTVALUE" << fixed << QVariant(10.005) << QStringList{"Tab"} << "10.005"
                                << QVariant(10.005) << false;
    QTest::newRow("quantity, Return") << "INVENTQTY" << general << QVariant(8.0) << QStringList{"Return"} << "8" << QVariant(8.0)
                                      << false;
    QTest::newRow("negative cost, Return") << cost << fixed << QVariant(-0.125) << QStringList{"Return"} << "-0.125"
                                           << QVariant(-0.125) << false;
    // Esc drops the typed 5, so the stored figure stays although the text in the editor was
    // changed.
    QTest::newRow("cost, Esc") << cost << fixed << QVariant(1234.5678) << QStringList{"type 5", "Esc"} << "1234.5678"
                               << QVariant(1234.5678) << false;
    // What counts is the text at the end and not whether keys were pressed: the same figure typed
    // again is no change.
    QTest::newRow("cost, retyped as opened") << cost << fixed << QVariant(1234.5678) << QStringList{"type 1234.5678", "Return"}
                                             << "1234.5678" << QVariant(1234.5678) << false;
    // A null description opens as an empty editor. Closing it must leave null and not store an
    // empty text.
    QTest::newRow("empty description, Return")
        << "ITEMDESC1" << QString() << QVariant() << QStringList{"Return"} << "" << QVariant() << false;
    QTest::newRow("description, Return") << "ITEMDESC1" << QString() << QVariant(QStringLiteral("Claw Hammer"))
                                         << QStringList{"Return"} << "Claw Hammer" << QVariant(QStringLiteral("Claw Hammer"))
                                         << false;
    QTest::newRow("cost, typed") << cost << fixed << QVariant(1234.5678) << QStringList{"type 5", "Return"} << "1234.5678"
                                 << QVariant(5.0) << true;
    // The opposite of the rows above: "1234.57" is what the cell shows but not what the editor
    // opened with, so it is a new value and is stored.
    QTest::newRow("cost, typed as shown") << cost << fixed << QVariant(1234.5678) << QStringList{"type 1234.57", "Return"}
                                          << "1234.5678" << QVariant(1234.57) << true;
    QTest::newRow("description, typed") << "ITEMDESC1" << QString() << QVariant(QStringLiteral("Claw Hammer"))
                                        << QStringList{"type Hammer", "Tab"} << "Claw Hammer"
                                        << QVariant(QStringLiteral("Hammer")) << true;
}

void TestWidgetsControls::gridEditorStoresOnlyChangedText()
{
    QFETCH(QString, field);
    QFETCH(QString, format);
    QFETCH(QVariant, stored);
    QFETCH(QStringList, steps);
    QFETCH(QString, editorText);
    QFETCH(QVariant, after);
    QFETCH(bool, changed);
    GridOpened g(QStringLiteral("INVENT"));
    g.keyField = QStringLiteral("ITEMCODE");
    g.fx.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, %1) VALUES ('HAM', ?)").arg(field), {stored});
    // The tested field stands in the middle, so Tab has a next cell in the same row to go to.
    g.grid->setColumns({GridColumn{QStringLiteral("Item Code"), QStringLiteral("ITEMCODE"), Qt::AlignLeft, {}, 1200},
                        GridColumn{QStringLiteral("Figure"), field, Qt::AlignRight, format, 1100},
                        GridColumn{QStringLiteral("Unit Type"), QStringLiteral("UNITTYPE"), Qt::AlignLeft, {}, 900}});
    g.grid->setAllowUpdate(true);
    QVERIFY(g.dc->refresh());
    g.showWindow();
    g.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&g.window));
    // Kept from before the edit, to check afterwards that an unchanged cell goes back from the
    // exact figure to its formatted text.
    const QString shown = g.cell(0, 1);
    g.grid->setCurrentCell(0, 1);
    g.grid->view()->setFocus();
    // F2 opens the editor of the current cell, so the cell must be current and the view must have
    // the focus first. The editor is then found as the widget with the focus.
    QTest::keyClick(g.grid->view(), Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), editorText);
    for (const QString &step : steps) {
        if (step.startsWith(QStringLiteral("type "))) {
            editor->selectAll();
            QTest::keyClicks(editor, step.mid(5));
        } else {
            QTest::keyClick(editor, step == QStringLiteral("Return") ? Qt::Key_Return
                                    : step == QStringLiteral("Tab")  ? Qt::Key_Tab
                                                                     : Qt::Key_Escape);
        }
    }
    // The view closes and deletes its editor through the event loop, so the test waits. From here
    // on the editor pointer may be compared but no longer followed.
    QTRY_VERIFY(!g.grid->view()->indexWidget(g.grid->model()->index(0, 1)) && QApplication::focusWidget() != editor);
    // Both events or neither: text that did not change runs no check and no recompute, while a
    // stored change runs BeforeColUpdate and AfterColUpdate.
    QCOMPARE(g.events.contains(QStringLiteral("BeforeColUpdate 1")), changed);
    QCOMPARE(g.events.contains(QStringLiteral("AfterColUpdate 1")), changed);
    const QVariant now = g.fx.scalar(QStringLiteral("SELECT %1 FROM INVENT").arg(field));
    if (after.typeId() == QMetaType::QString)
        QCOMPARE(now.toString(), after.toString());
    else
        QCOMPARE(exact(now), exact(after));
    if (!changed)
        QCOMPARE(g.cell(0, 1), shown);
    QVERIFY(g.errors.isEmpty());
}

void TestWidgetsControls::gridCellRefusedByEngine()
{
    GridOpened g;
    g.fx.addVendor(QStringLiteral("V1"), QStringLiteral("Acme Supply"), QStringLiteral("Austin"));
    g.vendorColumns();
    g.grid->setAllowUpdate(true);
    QVERIFY(g.dc->refresh());
    QVERIFY(!g.grid->editCell(0, 1, QString(31, QLatin1Char('c')))); // CITY holds 30
    QCOMPARE(g.errors.size(), 1);
    QCOMPARE(g.errors[0].number, int(qm::ErrTooLong));
    QCOMPARE(g.msgs.texts(), QStringList{g.errors[0].description}); // the control's own box
    // The handler accepted the text and the engine then refused it, so AfterColUpdate, which
    // stands for a stored change, must not follow.
    QCOMPARE(g.events, QStringList{"BeforeColUpdate 1"});
    // The grid has to show what is stored again, not the text that was refused.
    QCOMPARE(g.cell(0, 1), QStringLiteral("Austin"));
    QCOMPARE(g.fx.vendorField(QStringLiteral("V1"), QStringLiteral("CITY")).toString(), QStringLiteral("Austin"));
    QCOMPARE(g.dc->recordset().editMode(), qm::Recordset::EditNone);
    // The next change goes through.
    QVERIFY(g.grid->editCell(0, 1, QStringLiteral("Albany")));
    QCOMPARE(g.fx.vendorField(QStringLiteral("V1"), QStringLiteral("CITY")).toString(), QStringLiteral("Albany"));
}

void TestWidgetsControls::gridDelete_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("asked");
    // V4 is asked about before V2: the selected rows are 1 and 3, and working from the bottom up
    // keeps the remaining row numbers valid. With row 1 deleted first, the old row 3 would have
    // become row 2.
    QTest::newRow("Delete key deletes the selected rows") << true << false << QStringList{"V1", "V3"} << QStringList{"V4", "V2"};
    // Cancelling the first row does not end the run; the second one is still asked about.
    QTest::newRow("BeforeDelete cancelled keeps them")
        << true << true << QStringList{"V1", "V2", "V3", "V4"} << QStringList{"V4", "V2"};
    // When deleting is not allowed the key has no effect at all, and BeforeDelete is not sent.
    QTest::newRow("deleting not allowed") << false << false << QStringList{"V1", "V2", "V3", "V4"} << QStringList{};
}

void TestWidgetsControls::gridDelete()
{
    QFETCH(bool, allowed);
    QFETCH(bool, cancel);
    QFETCH(QStringList, left);
    QFETCH(QStringList, asked);
    GridOpened g;
    g.fx.addVendors(4);
    g.vendorColumns();
    g.grid->setAllowDelete(allowed);
    g.cancelDelete = cancel;
    QVERIFY(g.dc->refresh());
    g.showWindow();
    auto *sel = g.grid->view()->selectionModel();
    // Selects two rows that do not touch, so a deletion that took the selection for one block from
    // first to last would remove V3 as well.
    sel->select(g.grid->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(g.grid->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(g.grid->view(), Qt::Key_Delete);
    QCOMPARE(g.deletedCodes, asked); // the record set stands on each row as it is asked about
    // The table and the grid are checked apart: the row must be gone from the database, and the
    // grid must have noticed it.
    QCOMPARE(g.fx.vendorCodes(), left);
    QCOMPARE(g.shownCodes(), left);
    QVERIFY(g.errors.isEmpty());
}

void TestWidgetsControls::gridNewRow_data()
{
    QTest::addColumn<QString>("finish");
    QTest::addColumn<bool>("stored");
    QTest::newRow("stored by commitNewRow") << "commit" << true;
    QTest::newRow("stored by moving to another row") << "move" << true;
    QTest::newRow("abandoned with Esc") << "escape" << false;
}

void TestWidgetsControls::gridNewRow()
{
    QFETCH(QString, finish);
    QFETCH(bool, stored);
    GridOpened g;
    g.fx.addVendors(2);
    g.vendorColumns();
    g.grid->setAllowAddNew(true);
    g.grid->setAllowUpdate(true);
    QVERIFY(g.dc->refresh());
    g.showWindow();
    QCOMPARE(g.grid->model()->rowCount(), 3);
    // Row numbers count from 0, so with two vendors the empty row for adding is row 2.
    QVERIFY(g.grid->isNewRow(2));
    QVERIFY(!g.grid->isNewRow(1));
    // The first entry in the empty row starts the new record. OnAddNew is therefore expected ahead
    // of the BeforeColUpdate of this cell.
    QVERIFY(g.grid->editCell(2, 0, QStringLiteral("V9")));
    QVERIFY(g.grid->editCell(2, 2, QStringLiteral("Ninth Vendor")));
    QVERIFY(g.grid->isAdding());
    // In a new row, AfterColUpdate means that the cell was accepted, not that it was stored. The
    // row is written as a whole when it is finished.
    QCOMPARE(g.fx.count(QStringLiteral("VENDOR")), 2); // not stored while the row is being typed
    if (finish == QStringLiteral("commit"))
        QVERIFY(g.grid->commitNewRow());
    else if (finish == QStringLiteral("move"))
        g.grid->setCurrentCell(0, 0);
    else
        QTest::keyClick(g.grid->view(), Qt::Key_Escape);
    // Leaving the row or pressing Esc may be handled through the event loop, so the end of the
    // adding is waited for.
    QTRY_VERIFY(!g.grid->isAdding());
    const QStringList typed{"BeforeColUpdate 0", "AfterColUpdate 0", "BeforeColUpdate 2", "AfterColUpdate 2"};
    // The column events are the same in all three rows of the table; just the last event tells a
    // stored row from an abandoned one.
    QCOMPARE(g.events, QStringList{"OnAddNew"} + typed
                           + QStringList{stored ? QStringLiteral("AfterInsert") : QStringLiteral("NewRowAbandoned")});
    if (stored) {
        QCOMPARE(g.fx.vendorCodes(), (QStringList{"V1", "V2", "V9"}));
        QCOMPARE(g.storedAtAfterInsert.toString(), QStringLiteral("Ninth Vendor"));
        QCOMPARE(g.shownCodes(), (QStringList{"V1", "V2", "V9"}));
        // Three vendors and a fresh empty row below them, ready for the next one. After Esc it is
        // two vendors and the empty row, as at the start.
        QCOMPARE(g.grid->model()->rowCount(), 4);
    } else {
        QCOMPARE(g.fx.vendorCodes(), (QStringList{"V1", "V2"}));
        QCOMPARE(g.shownCodes(), (QStringList{"V1", "V2"}));
        QCOMPARE(g.grid->model()->rowCount(), 3);
    }
    QVERIFY(g.errors.isEmpty());
}

void TestWidgetsControls::gridRefusedFirstCellLeavesNoRow()
{
    GridOpened g;
    g.fx.addVendors(1);
    g.vendorColumns();
    g.grid->setAllowAddNew(true);
    g.cancelColUpdate = 1;
    QVERIFY(g.dc->refresh());
    // With one vendor, row 1 is the empty row. Its first cell is refused, so the new record that
    // was just begun holds nothing and is given up at once.
    QVERIFY(!g.grid->editCell(1, 0, QStringLiteral("V9")));
    QVERIFY(!g.grid->isAdding());
    QCOMPARE(g.events, (QStringList{"OnAddNew", "BeforeColUpdate 0", "NewRowAbandoned"}));
    g.grid->setCurrentCell(0, 0);
    // With no row being added there is nothing to store, and that counts as success: a form can
    // call this before closing without asking isAdding() first.
    QVERIFY(g.grid->commitNewRow());
    QCOMPARE(g.fx.vendorCodes(), QStringList{"V1"});
}

void TestWidgetsControls::gridHeaderAndRecordSelectorClicks()
{
    GridOpened g;
    g.fx.addVendors(3);
    g.vendorColumns();
    g.grid->setRecordSelectors(true);
    QVERIFY(g.dc->refresh());
    g.showWindow();
    QHeaderView *top = g.grid->view()->horizontalHeader();
    // Clicks the middle of the section, well away from its edges, where a press would start to
    // resize the column instead.
    QTest::mouseClick(top->viewport(), Qt::LeftButton, {},
                      QPoint(top->sectionViewportPosition(2) + top->sectionSize(2) / 2, top->height() / 2));
    QCOMPARE(g.events, QStringList{"HeadClick 2"});
    g.events.clear();

    QHeaderView *side = g.grid->view()->verticalHeader();
    QVERIFY(side->isVisible());
    QTest::mouseClick(side->viewport(), Qt::LeftButton, {},
                      QPoint(side->width() / 2, side->sectionViewportPosition(2) + side->sectionSize(2) / 2));
    // Comparing the whole list shows that one click on the selector sends SelChange once and no
    // other logged event.
    QTRY_COMPARE(g.events, QStringList{"SelChange"});
    QCOMPARE(g.grid->row(), 2);
    // Selecting a row by its selector also moves the record set there, so a program that acts on
    // the selection finds the right record current.
    QCOMPARE(g.current(), QStringLiteral("V3"));
    const QModelIndexList rows = g.grid->view()->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].row(), 2);

    g.grid->setRecordSelectors(false);
    // The selectors are the vertical header of the view, which is shown and hidden with the
    // setting.
    QVERIFY(!side->isVisible());
}

void TestWidgetsControls::gridReadOnlyRefusesEdits()
{
    GridOpened g;
    g.fx.addVendor(QStringLiteral("V1"), QStringLiteral("Acme Supply"), QStringLiteral("Austin"));
    g.fx.addVendor(QStringLiteral("V2"), QStringLiteral("Bolt Works"), QStringLiteral("Boston"));
    g.vendorColumns();
    // None of the three permissions has been given, so this tests what the grid refuses when a
    // program sets nothing.
    QVERIFY(g.dc->refresh());
    g.showWindow();
    QCOMPARE(g.grid->model()->rowCount(), 2); // no row to add into
    // Row 2 lies past the end. It counts as the new row just when adding is allowed.
    QVERIFY(!g.grid->isNewRow(2));
    QVERIFY(!(g.grid->model()->flags(g.grid->model()->index(0, 1)) & Qt::ItemIsEditable));
    // The program's own call is held to the same permissions as the keyboard: editCell() gives
    // false for a stored row and for the row past the end.
    QVERIFY(!g.grid->editCell(0, 1, QStringLiteral("Elsewhere")));
    QVERIFY(!g.grid->editCell(2, 0, QStringLiteral("V9")));
    g.grid->setCurrentCell(0, 1);
    g.grid->view()->setFocus();
    // Typing on a cell, then Return and Delete, are the ways in by keyboard. With the events
    // checked below, none of them may even begin a change.
    QTest::keyClicks(g.grid->view(), QStringLiteral("Elsewhere"));
    QTest::keyClick(g.grid->view(), Qt::Key_Return);
    QTest::keyClick(g.grid->view(), Qt::Key_Delete);
    QVERIFY(!g.events.contains(QStringLiteral("BeforeColUpdate 1")));
    QVERIFY(!g.events.contains(QStringLiteral("OnAddNew")));
    QVERIFY(!g.events.contains(QStringLiteral("BeforeDelete")));
    QCOMPARE(g.fx.vendorField(QStringLiteral("V1"), QStringLiteral("CITY")).toString(), QStringLiteral("Austin"));
    QCOMPARE(g.fx.vendorCodes(), (QStringList{"V1", "V2"}));
    QCOMPARE(g.cell(0, 1), QStringLiteral("Austin"));
}

void TestWidgetsControls::gridReadsOnlyWhatItShows()
{
    GridOpened g;
    // The codes V00001 ... made in each engine's own words.
    g.fx.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                             "INSERT INTO VENDOR (VENDORCODE, VENDORNAME) SELECT %1 FROM n")
                  .arg(g.fx.onServer() ? QStringLiteral("'V' || lpad(i::text, 5, '0'), 'Vendor ' || i")
                                       : QStringLiteral("printf('V%05d', i), printf('Vendor %d', i)")));
    // Makes sure that the insert worked in the engine at hand, since the checks on partial reading
    // need a table much larger than one screen.
    QCOMPARE(g.fx.count(QStringLiteral("VENDOR")), 5000);
    g.vendorColumns();
    QVERIFY(g.dc->refresh());
    g.showWindow();
    // Lets the window paint, so that what the grid reads for its first screen is included in the
    // count below.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const qm::Recordset &rs = g.dc->recordset();
    // How many records the set has read so far. It must be more than 0 but at most 1000 of the
    // 5000, which shows that opening a large table does not read it whole.
    const int first = rs.loadedCount();
    QVERIFY2(first > 0 && first <= 1000, qPrintable(QString::number(first)));
    QVERIFY(g.grid->model()->rowCount() < 5000);
    QCOMPARE(g.cell(0, 0), QStringLiteral("V00001"));

    // Scrolling to the end reads the rest of the keys, and the last row shows.
    for (int i = 0; i < 50 && !rs.isComplete(); ++i) {
        // The bottom is the last row known so far. Getting there makes the grid read on and grow,
        // so the scrolling is repeated; the limit of 50 rounds ends the loop should the set not
        // become complete.
        g.grid->view()->scrollToBottom();
        QCoreApplication::processEvents();
    }
    QVERIFY(rs.loadedCount() > first);
    QVERIFY(rs.isComplete());
    // With adding not allowed there is no extra row, so the row count equals the 5000 records.
    QCOMPARE(g.grid->model()->rowCount(), 5000);
    QCOMPARE(g.cell(4999, 0), QStringLiteral("V05000"));
    QVERIFY(g.errors.isEmpty());
}

// ---- message function

void TestWidgetsControls::msgBoxTitleAndAnswerer_data()
{
    // An empty appTitle means that the test does not set one, and an empty title that the caller
    // names none. The caller's title goes before the program's, and the program's before the
    // suite's default.
    QTest::addColumn<QString>("appTitle");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownTitle");
    QTest::newRow("the suite's title by default") << ""
                                                  << ""
                                                  << "Quillmark";
    QTest::newRow("the category program's title") << "Orders"
                                                  << ""
                                                  << "Orders";
    QTest::newRow("a title named by the caller") << "Orders"
                                                 << "Purge Files"
                                                 << "Purge Files";
}

void TestWidgetsControls::msgBoxTitleAndAnswerer()
{
    QFETCH(QString, appTitle);
    QFETCH(QString, title);
    QFETCH(QString, shownTitle);
    if (!appTitle.isEmpty())
        qm::setApplicationTitle(appTitle);
    Messages msgs;
    // The answer is No, which must come back from msgBox() unchanged. The request keeps what would
    // have been shown, so text, title, buttons and icon can be checked without a window.
    msgs.answer = QMessageBox::No;
    const auto answer = qm::msgBox(nullptr, QStringLiteral("Delete this order?"), QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::Question, QMessageBox::No, title);
    QCOMPARE(answer, QMessageBox::No);
    QCOMPARE(msgs.requests.size(), 1);
    const qm::MessageRequest &r = msgs.requests[0];
    QCOMPARE(r.text, QStringLiteral("Delete this order?"));
    QCOMPARE(r.title, shownTitle);
    QCOMPARE(r.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(r.icon, QMessageBox::Question);
    QCOMPARE(r.defaultButton, QMessageBox::No);

    // The plain form: OK only, no icon, no default of its own.
    qm::msgBox(nullptr, QStringLiteral("Item Code is required"));
    QCOMPARE(msgs.requests.size(), 2);
    QCOMPARE(msgs.requests[1].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(msgs.requests[1].icon, QMessageBox::NoIcon);
    // The second call names no title, so even in the row with a title of the caller's own it falls
    // back to the program's: a title given once does not stick.
    QCOMPARE(msgs.requests[1].title, appTitle.isEmpty() ? QStringLiteral("Quillmark") : appTitle);
}

void TestWidgetsControls::msgBoxShowsBoxWithoutAnswerer()
{
    // Takes the answerer away, so that this test gets a real message box on the screen.
    qm::setMessageAnswerer({});
    qm::setApplicationTitle(QStringLiteral("Orders"));
    QString seenTitle, seenText;
    QMessageBox::StandardButtons seenButtons;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    bool defaultIsNo = false;
    QTimer poll;
    poll.setInterval(10);
    // msgBox() does not return until the box is closed, but its event loop lets the timer run. The
    // handler looks for the box every 10 ms, notes what it shows, and presses Yes as a user would.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before the click, so the handler does not run again. Everything is read first,
        // because the box may be gone once the button is pressed.
        poll.stop();
        seenTitle = box->windowTitle();
        seenText = box->text();
        seenButtons = box->standardButtons();
        seenIcon = box->icon();
        defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
        box->button(QMessageBox::Yes)->click();
    });
    poll.start();
    // Closes whatever is open after 5 seconds if the handler has not found the box. The timer is
    // tied to poll, so when the test ends earlier it is dropped and cannot close a window of a
    // later test.
    QTimer::singleShot(5000, &poll, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close(); // never hang the suite
    });
    const auto answer = qm::msgBox(nullptr, QStringLiteral("Delete this order?"), QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::Question, QMessageBox::No);
    // The default button is No, so the Yes can just come from the click: the answer is the button
    // pressed and not the default.
    QCOMPARE(answer, QMessageBox::Yes);
    QCOMPARE(seenTitle, QStringLiteral("Orders"));
    QCOMPARE(seenText, QStringLiteral("Delete this order?"));
    QCOMPARE(seenButtons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seenIcon, QMessageBox::Question);
    QVERIFY(defaultIsNo);
}

QTEST_MAIN(TestWidgetsControls)
#include "tst_widgets_controls.moc"
