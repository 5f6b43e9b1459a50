// The record-form skeleton on a small vendor form of the test's own, and the
// name-pattern search dialog of the five list programs.
#include "boundcontrols.h"
#include "busycursor.h"
#include "datacontrol.h"
#include "frmsearch.h"
#include "recordform.h"
#include "twips.h"
#include "widgettest.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace qmtest;
using qm::Condition;
using qm::FrmSearch;

namespace {

// Both the check in the form and the tests' expectations on the message box use this one text, so
// a change of wording cannot make the two disagree.
const QString NameRequired = QStringLiteral("Vendor Name is required");

// The smallest record form: a vendor's code and name. Its check refuses an
// empty name; its save writes the name (and, on a new record, the code).
class frmVendTest : public qm::RecordForm {
public:
    // The controls are plain pointers because each is created with the form as its parent, and Qt
    // deletes children along with their parent. Nothing here may delete them by hand.
    qm::DataControl *Data1;
    qm::BoundTextBox *txtFields[2];
    // Counts every run of checkRecord, refused ones included. FormOpened::moveTo sets it back to
    // 0, so a test that calls it sees only the runs it caused itself.
    int checks = 0;
    QStringList saved; // the record each save routine run wrote
    // The database that load() opens. The constructor sets the default, and a test can put another
    // path here as long as it does so before load() runs.
    QString path;

    // Builds the form completely but opens no data: the controls are placed and bound first, then
    // the skeleton is set up, and the database is touched only in load(). That gap lets a test
    // look at the unopened form or change its path.
    explicit frmVendTest(const QString &dataErrorPrefix)
    {
        setObjectName(QStringLiteral("frmVendTest"));
        setWindowTitle(QStringLiteral("Vendor Test"));
        qm::placeTwips(this, 1000, 1000, 7000, 3000);
        Data1 = new qm::DataControl(this);
        Data1->setObjectName(QStringLiteral("Data1"));
        Data1->setCaption(QStringLiteral("Vendors"));
        Data1->setRecordSource(qm::RecordSource::ofTable(QStringLiteral("VENDOR")));
        qm::placeTwips(Data1, 120, 1800, 4000, 300);
        // The rows are 400 twips apart, so box 0 (the code) sits at 120 and box 1 (the name) at
        // 520. The index is also part of the object name, as in txtFields(1).
        for (int i = 0; i < 2; ++i) {
            txtFields[i] = new qm::BoundTextBox(this);
            txtFields[i]->setObjectName(QStringLiteral("txtFields(%1)").arg(i));
            qm::placeTwips(txtFields[i], 1500, 120 + 400 * i, 4000, 285);
        }
        // The limits hold in the box itself: 8 characters for a code and 40 for a name. A test
        // that wants the engine to refuse an overlong name has to raise the second limit first.
        txtFields[0]->setMaxLength(8);
        txtFields[0]->setDataSource(Data1, QStringLiteral("VENDORCODE"));
        txtFields[1]->setMaxLength(40);
        txtFields[1]->setDataSource(Data1, QStringLiteral("VENDORNAME"));
        cmdAdd = makeButton(QStringLiteral("cmdAdd"), QStringLiteral("&Add"), 120, 2400, 975, 300);
        cmdDelete = makeButton(QStringLiteral("cmdDelete"), QStringLiteral("&Delete"), 1200, 2400, 975, 300);
        cmdRefresh = makeButton(QStringLiteral("cmdRefresh"), QStringLiteral("&Refresh"), 2280, 2400, 975, 300);
        cmdUpdate = makeButton(QStringLiteral("cmdUpdate"), QStringLiteral("&Update"), 3360, 2400, 975, 300);
        cmdClose = makeButton(QStringLiteral("cmdClose"), QStringLiteral("&Close"), 4440, 2400, 975, 300);
        // Runs after the five buttons have been created and Data1 has its record source. The
        // prefix given here is the text the tests later expect in front of the engine's
        // description in the data error box.
        setupSkeleton(Data1, dataErrorPrefix);
        path = qm::Database::defaultPath();
    }
    // What the form does when it loads.
    void load()
    {
        // The result of refresh() is not looked at, so the cursor goes back to normal whether or
        // not the database could be opened. The tests rely on that when the file is missing.
        qm::cursor::busy();
        Data1->setDatabaseName(path);
        Data1->refresh();
        qm::cursor::normal();
    }
    // The code of the record the recordset stands on, not what is typed in the box. The tests
    // expect an empty string once the only record has been deleted.
    QString current() const { return Data1->recordset().value(QStringLiteral("VENDORCODE")).toString(); }
    // The arrows are children of the data control and are found by object name, for example
    // navNext. A misspelt name gives a null pointer, and the callers use the result without a test
    // for it.
    QToolButton *arrow(const char *name) const { return Data1->findChild<QToolButton *>(QString::fromLatin1(name)); }
    // The number of runs of saveRecord, not of successful writes, because the list grows before
    // the engine is asked. A save the engine refuses still counts as 1.
    int saves() const { return int(saved.size()); }

protected:
    // Clears dataerror before looking at the name, so a corrected record wipes out an earlier
    // refusal. The name is trimmed first: three blanks count as empty. On a refusal failCheck gets
    // the message and the box to return to, and the tests then find dataerror at 1 and the focus
    // in the name box.
    bool checkRecord() override
    {
        ++checks;
        dataerror = 0;
        if (txtFields[1]->text().trimmed().isEmpty()) {
            failCheck(NameRequired, txtFields[1]);
            return false;
        }
        return true;
    }
    // Writes the record in one of two ways, chosen by addmode. A new record gets both code and
    // name, an existing one only its name, so the code of a stored vendor cannot be changed from
    // this form.
    void saveRecord() override
    {
        qm::Recordset &rs = Data1->recordset();
        // Noted before the write, so attempts that fail are recorded too. While adding, the code
        // comes from the text box, as the record being built is not in the table yet.
        saved << (addmode ? txtFields[0]->text() : current());
        if (addmode) {
            // No edit() is needed here, because the recordset is already in its add state after
            // the Add button. finishAddSave() runs only when the whole block succeeded; after a
            // duplicate code the form stays in add mode with the typed values still in the boxes.
            if (dbCall([&] {
                    rs.setValue(QStringLiteral("VENDORCODE"), txtFields[0]->text());
                    rs.setValue(QStringLiteral("VENDORNAME"), txtFields[1]->text());
                    rs.update();
                }))
                finishAddSave();
        } else if (!dbCall([&] {
                       // An existing record must be put into edit state before a value is set, and
                       // update() then stores it. If one of the three calls fails, the rest of the
                       // block is skipped and the branch below runs.
                       rs.edit();
                       rs.setValue(QStringLiteral("VENDORNAME"), txtFields[1]->text());
                       rs.update();
                   })) {
            // Drops the half-finished edit so the recordset does not stay in edit state after a
            // refused update. It goes through dbCall as well, so an error raised by the cancel
            // itself is handled the same way.
            dbCall([&] { rs.cancelUpdate(); });
        }
    }
    // A new vendor starts with its code. After a cancel the focus goes to the name instead, the
    // one field that can be changed on a stored record.
    QWidget *focusAfterAdd() override { return txtFields[0]; }
    QWidget *focusAfterCancel() override { return txtFields[1]; }
};

// Everything one form test needs: a database with vendors, the recorded message boxes, and the
// form. Members are destroyed in reverse order, so the form goes before the message recorder and
// the fixture it works with.
struct FormOpened {
    WidgetFixture fx;
    Messages msgs;
    std::unique_ptr<frmVendTest> form;
    QStringList errors; // descriptions the data control reported

    // Adds the vendors V1 to Vn before the form exists and connects to Error before anything is
    // opened, so an error during loading is caught too. The form is neither shown nor loaded here;
    // open() does both.
    explicit FormOpened(int vendors, const QString &prefix = QStringLiteral("Data error:"))
    {
        fx.addVendors(vendors);
        form = std::make_unique<frmVendTest>(prefix);
        QObject::connect(form->Data1, &qm::DataControl::Error, form.get(), [this](int, const QString &d, int *) { errors << d; });
    }
    frmVendTest &open()
    {
        form->show();
        form->load();
        return *form;
    }
    // Moves without going through the form's checks, to set a test up.
    void moveTo(int pos)
    {
        // pos counts from 0, while the caption counts from 1: moveTo(1) on V1, V2, V3 ends on V2
        // with "Record: 2". The loop only moves forward and ends only when the position is
        // reached, so pos must be lower than the number of records.
        const qm::Recordset &rs = form->Data1->recordset();
        while (rs.absolutePosition() < pos)
            form->Data1->navigate(qm::ActionMoveNext);
        // Forgets what the setting-up moves recorded, so later expectations start from zero. The
        // list of data errors is left alone. With pos 0 nothing moves, yet the counters are still
        // reset.
        form->saved.clear();
        form->checks = 0;
        msgs.clear();
    }
};

// The data rows carry the instance as text, and this turns it into the object. Any name not listed
// ends up as Vendors, so a misspelt row would quietly test the wrong dialog.
const qm::SearchInstance *instanceNamed(const QString &name)
{
    if (name == QStringLiteral("PurchaseOrders"))
        return &qm::search::PurchaseOrders;
    if (name == QStringLiteral("SalesOrders"))
        return &qm::search::SalesOrders;
    if (name == QStringLiteral("Inventory"))
        return &qm::search::Inventory;
    if (name == QStringLiteral("Customers"))
        return &qm::search::Customers;
    return &qm::search::Vendors;
}

// Shows the search dialog modally, as a list form does, and lets `drive` act
// on it once it is up. False when it never came up.
bool runSearch(const qm::SearchInstance &instance, Condition &filter, const std::function<void(FrmSearch &)> &drive)
{
    // FrmSearch::run does not return until the dialog is closed, so the code acting on the dialog
    // must be started beforehand. The timer fires inside the dialog's own event loop. The captured
    // locals stay valid because this function is still waiting in run() at that time.
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *dlg = qobject_cast<FrmSearch *>(QApplication::activeModalWidget());
        // Until a search dialog is the active modal widget, each tick does nothing and the next
        // one, 5 ms later, looks again.
        if (!dlg)
            return;
        // Stopped before the drive runs, because simulated keys and clicks can process events. A
        // further tick would then drive the same dialog a second time.
        poll.stop();
        seen = true;
        drive(*dlg);
        // The dialog is the context of the delayed call, so the call is dropped if the dialog is
        // destroyed within the 2 seconds.
        if (dlg->isVisible()) // the drive left it up: never hang the suite
            QTimer::singleShot(2000, dlg, [dlg] { dlg->reject(); });
    });
    poll.start();
    QWidget opener;
    FrmSearch::run(instance, filter, &opener);
    // The caller must check this result. Without it, a dialog that never appeared would leave the
    // filter unchanged, and a test expecting an unchanged filter would pass for nothing.
    return seen;
}

} // namespace

// Qt Test runs each test slot for each global row from initTestCase_data, combined with each row
// of its own _data slot where there is one. A failing QVERIFY or QCOMPARE only returns from the
// function it stands in, which is why the tests keep such checks out of the lambdas driving a
// dialog.
class TestWidgetsRecordForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows created in this slot are global: the whole set of tests is repeated for each of them.
    void initTestCase_data() { qmtest::bothEngines(); }
    // Runs before every single row of every test, so the engine is chosen before a fixture creates
    // its database.
    void init() { qmtest::takeEngineOfRow(); }
    void cleanup();

    // Record-form skeleton
    void recordPositionCaption();
    void addDisablesLeavingAndCancelRestores();
    void updateWithFailingCheckStoresNothing_data();
    void updateWithFailingCheckStoresNothing();
    void updateInAddModeStoresAndBrowses();
    void moveStoresRecordLeft_data();
    void moveStoresRecordLeft();
    void failedCheckDuringMoveStillMoves();
    void deleteShowsNeighbourWithoutCheckOrSave_data();
    void deleteShowsNeighbourWithoutCheckOrSave();
    void refreshSavesAndShowsFirst();
    void closeWithFailingCheckStaysOpen();
    void dataErrorBox_data();
    void dataErrorBox();
    void busyCursorRestoredAfterSave_data();
    void busyCursorRestoredAfterSave();

    // Search dialog
    void searchTexts_data();
    void searchTexts();
    void searchFilterTakesPattern_data();
    void searchFilterTakesPattern();
    void searchFilterWithQuoteSelectsRows();
    void searchAllRowsButton_data();
    void searchAllRowsButton();
    void searchCloseBoxKeepsPreviousFilter_data();
    void searchCloseBoxKeepsPreviousFilter();
    void searchEachShowingStartsAfresh();
    void searchCaptionsShowWhole_data();
    void searchCaptionsShowWhole();
};

// A failed check leaves its test at once, possibly with the busy cursor still set. Putting it back
// here keeps that failure from spreading to the tests that follow.
void TestWidgetsRecordForm::cleanup() { qm::cursor::normal(); }

// ---- record-form skeleton

void TestWidgetsRecordForm::recordPositionCaption()
{
    // Twelve vendors give a position of two digits, so the captions also show that the number is
    // neither cut nor padded.
    FormOpened o(12);
    frmVendTest &f = *o.form;
    QCOMPARE(f.Data1->caption(), QStringLiteral("Vendors")); // the design's caption until the first report
    o.open();
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 1"));
    f.arrow("navLast")->click();
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 12"));
    f.arrow("navPrevious")->click();
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 11"));
    f.arrow("navLast")->click();

    // No current record (past the end): the caption stays, nothing is shown.
    qm::Recordset &rs = f.Data1->recordset();
    // From record 12 one step further leads past the end. That is no error, so guarded() returns
    // true, but there is no current record and hence no new position to report.
    QVERIFY(f.Data1->guarded([&] { rs.moveNext(); }));
    QVERIFY(!rs.hasCurrent());
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 12"));
    QVERIFY(o.msgs.requests.isEmpty());
    QVERIFY(o.errors.isEmpty());

    // An empty table: no position to report at all.
    FormOpened empty(0);
    // Loading succeeds, but with no record to stand on the caption from the design is never
    // replaced.
    empty.open();
    QCOMPARE(empty.form->Data1->caption(), QStringLiteral("Vendors"));
    QVERIFY(empty.msgs.requests.isEmpty());
}

void TestWidgetsRecordForm::addDisablesLeavingAndCancelRestores()
{
    FormOpened o(3);
    frmVendTest &f = o.open();
    o.moveTo(1);
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 2"));

    f.cmdAdd->click();
    // QCOMPARE wants the same type on both sides, hence the cast; addmode and its sister flags are
    // 16-bit integers, not bool.
    QCOMPARE(f.addmode, qint16(1));
    QCOMPARE(f.cmdAdd->text(), QStringLiteral("&Cancel"));
    QVERIFY(!f.Data1->isEnabled());
    // The arrows are children of the data control, and in Qt a disabled parent makes its children
    // report disabled too. The same link brings them back when the control is enabled after the
    // cancel.
    QVERIFY(!f.arrow("navNext")->isEnabled());
    QVERIFY(!f.cmdDelete->isEnabled());
    QVERIFY(!f.cmdRefresh->isEnabled());
    QVERIFY(!f.cmdClose->isEnabled());
    // Storing and cancelling are the two ways out of add mode, so these two buttons must stay
    // usable while the others are off.
    QVERIFY(f.cmdUpdate->isEnabled());
    QVERIFY(f.cmdAdd->isEnabled());
    QCOMPARE(f.txtFields[0]->text(), QString());
    QCOMPARE(f.txtFields[1]->text(), QString());
    // The form's own focusWidget() is asked rather than the application's, because it also answers
    // when the window is not the active one.
    QCOMPARE(f.focusWidget(), f.txtFields[0]);
    // Called directly because a click on a disabled arrow would be ignored anyway and prove
    // nothing about navigate() itself. The recordset still being in its add state shows that the
    // new record was not given up.
    f.Data1->navigate(qm::ActionMoveNext); // the arrows cannot move while adding
    QCOMPARE(f.Data1->recordset().editMode(), qm::Recordset::EditAdd);

    f.txtFields[0]->setText(QStringLiteral("V9"));
    f.txtFields[1]->setText(QStringLiteral("Thrown Away"));
    f.cmdAdd->click(); // Cancel
    QCOMPARE(f.addmode, qint16(0));
    QCOMPARE(f.cmdAdd->text(), QStringLiteral("&Add"));
    QVERIFY(f.Data1->isEnabled());
    QVERIFY(f.arrow("navNext")->isEnabled());
    QVERIFY(f.cmdDelete->isEnabled());
    QVERIFY(f.cmdRefresh->isEnabled());
    QVERIFY(f.cmdClose->isEnabled());
    // The cancel returns to the record shown before the add, V2 at position 1, and not to the
    // first one. The typed V9 is in neither the boxes nor the table.
    QCOMPARE(f.current(), QStringLiteral("V2"));
    QCOMPARE(f.txtFields[0]->text(), QStringLiteral("V2"));
    QCOMPARE(f.txtFields[1]->text(), QStringLiteral("Vendor 2"));
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 2"));
    QCOMPARE(f.focusWidget(), f.txtFields[1]);
    QCOMPARE(o.fx.vendorCodes(), (QStringList{"V1", "V2", "V3"}));
    QCOMPARE(f.saves(), 0);
    QVERIFY(!qm::cursor::isBusy());
    QVERIFY(o.msgs.requests.isEmpty());
}

void TestWidgetsRecordForm::updateWithFailingCheckStoresNothing_data()
{
    QTest::addColumn<bool>("adding");
    QTest::newRow("new record") << true;
    QTest::newRow("existing record") << false;
}

void TestWidgetsRecordForm::updateWithFailingCheckStoresNothing()
{
    QFETCH(bool, adding);
    FormOpened o(2);
    frmVendTest &f = o.open();
    if (adding) {
        f.cmdAdd->click();
        f.txtFields[0]->setText(QStringLiteral("V9"));
    }
    // Blanks only, to show that the check trims the text and does not merely look for an empty
    // box.
    f.txtFields[1]->setText(QStringLiteral("   "));
    // The focus is moved away from the name box first. Otherwise the later check could pass just
    // because the focus had never left it.
    f.cmdUpdate->setFocus();
    f.cmdUpdate->click();
    QCOMPARE(o.msgs.texts(), QStringList{NameRequired});
    QCOMPARE(o.msgs.requests[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(o.msgs.requests[0].title, QStringLiteral("Quillmark"));
    QCOMPARE(f.dataerror, qint16(1));
    QCOMPARE(f.focusWidget(), f.txtFields[1]);
    QCOMPARE(f.saves(), 0);
    QCOMPARE(o.fx.vendorCodes(), (QStringList{"V1", "V2"}));
    QCOMPARE(o.fx.vendorField(QStringLiteral("V1"), QStringLiteral("VENDORNAME")).toString(), QStringLiteral("Vendor 1"));
    QCOMPARE(f.addmode, qint16(adding));
    QCOMPARE(f.cmdAdd->text(), adding ? QStringLiteral("&Cancel") : QStringLiteral("&Add"));

    // Corrected, the same button stores it and clears dataerror.
    f.txtFields[1]->setText(QStringLiteral("Named Now"));
    f.cmdUpdate->click();
    QCOMPARE(f.dataerror, qint16(0));
    // Still the single box from the refused attempt, so the second click brought up nothing new.
    QCOMPARE(o.msgs.requests.size(), 1);
    QCOMPARE(o.fx.vendorField(adding ? QStringLiteral("V9") : QStringLiteral("V1"), QStringLiteral("VENDORNAME")).toString(),
             QStringLiteral("Named Now"));
}

void TestWidgetsRecordForm::updateInAddModeStoresAndBrowses()
{
    FormOpened o(3);
    frmVendTest &f = o.open();
    f.cmdAdd->click();
    f.txtFields[0]->setText(QStringLiteral("V99"));
    f.txtFields[1]->setText(QStringLiteral("New Vendor"));
    f.cmdUpdate->click();
    QVERIFY(o.msgs.requests.isEmpty());
    QCOMPARE(o.fx.vendorCodes(), (QStringList{"V1", "V2", "V3", "V99"}));
    QCOMPARE(o.fx.vendorField(QStringLiteral("V99"), QStringLiteral("VENDORNAME")).toString(), QStringLiteral("New Vendor"));
    QCOMPARE(f.current(), QStringLiteral("V99")); // the stored record is current
    QCOMPARE(f.txtFields[1]->text(), QStringLiteral("New Vendor"));
    // V99 comes after V1, V2 and V3, which makes it the fourth record. The form stays on it
    // instead of jumping back to the first.
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 4"));
    QCOMPARE(f.addmode, qint16(0));
    QCOMPARE(f.cmdAdd->text(), QStringLiteral("&Add"));
    QVERIFY(f.Data1->isEnabled());
    QVERIFY(f.cmdDelete->isEnabled() && f.cmdRefresh->isEnabled() && f.cmdClose->isEnabled());
    QCOMPARE(f.saved, QStringList{"V99"});
    QVERIFY(!qm::cursor::isBusy());

    // Browsing again: the arrows move and store as usual.
    f.arrow("navFirst")->click();
    QCOMPARE(f.current(), QStringLiteral("V1"));
    // The first entry is from the Update button. The second comes from leaving V99 with the arrow,
    // since each move stores the record it leaves.
    QCOMPARE(f.saved, (QStringList{"V99", "V99"}));
}

void TestWidgetsRecordForm::moveStoresRecordLeft_data()
{
    // All rows start on V2 of four vendors. An empty newName means the name is left untouched, and
    // arrived is the code of the record the arrow should lead to.
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("arrived");
    QTest::newRow("first, unchanged") << "navFirst"
                                      << ""
                                      << "V1";
    QTest::newRow("previous, unchanged") << "navPrevious"
                                         << ""
                                         << "V1";
    QTest::newRow("next, unchanged") << "navNext"
                                     << ""
                                     << "V3";
    QTest::newRow("last, unchanged") << "navLast"
                                     << ""
                                     << "V4";
    QTest::newRow("next, name changed") << "navNext"
                                        << "Renamed Vendor"
                                        << "V3";
}

void TestWidgetsRecordForm::moveStoresRecordLeft()
{
    QFETCH(QString, arrow);
    QFETCH(QString, newName);
    QFETCH(QString, arrived);
    FormOpened o(4);
    frmVendTest &f = o.open();
    // From the second record every arrow has somewhere to go: first and previous both lead to V1,
    // next to V3 and last to V4.
    o.moveTo(1);
    if (!newName.isEmpty())
        f.txtFields[1]->setText(newName);
    f.arrow(arrow.toLatin1().constData())->click();
    QCOMPARE(f.checks, 1);
    QCOMPARE(f.saved, QStringList{"V2"}); // stored even when nothing changed
    QCOMPARE(f.current(), arrived);
    // The codes carry their own position, so the caption can be worked out from them: "V3" without
    // its first letter gives "Record: 3".
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: %1").arg(arrived.mid(1)));
    QCOMPARE(o.fx.vendorField(QStringLiteral("V2"), QStringLiteral("VENDORNAME")).toString(),
             newName.isEmpty() ? QStringLiteral("Vendor 2") : newName);
    QVERIFY(o.msgs.requests.isEmpty());
    QVERIFY(!qm::cursor::isBusy());
}

void TestWidgetsRecordForm::failedCheckDuringMoveStillMoves()
{
    FormOpened o(3);
    frmVendTest &f = o.open();
    o.moveTo(1);
    // With an empty name the check fails, and that holds back only the save, not the move. The
    // emptied name is lost and V2 keeps "Vendor 2" in the table. Closing the form behaves
    // differently: there a failed check keeps the form open.
    f.txtFields[1]->clear();
    f.arrow("navNext")->click();
    QCOMPARE(o.msgs.texts(), QStringList{NameRequired});
    QCOMPARE(f.dataerror, qint16(1));
    QCOMPARE(f.saves(), 0);
    QCOMPARE(f.current(), QStringLiteral("V3"));
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 3"));
    QCOMPARE(f.txtFields[1]->text(), QStringLiteral("Vendor 3"));
    QCOMPARE(o.fx.vendorField(QStringLiteral("V2"), QStringLiteral("VENDORNAME")).toString(), QStringLiteral("Vendor 2"));
    QVERIFY(!qm::cursor::isBusy());
}

void TestWidgetsRecordForm::deleteShowsNeighbourWithoutCheckOrSave_data()
{
    // at is the position counted from 0, caption the number counted from 1. Deleting V2 at
    // position 1 moves V3 up into its place, so the caption stays "Record: 2". Deleting V3 at
    // position 2 has no successor and falls back to V2.
    QTest::addColumn<int>("vendors");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("the last record shows the one before") << 3 << 2 << "V2"
                                                          << "Record: 2" << QStringList{"V1", "V2"};
    QTest::newRow("a middle record shows the next") << 3 << 1 << "V3"
                                                    << "Record: 2" << QStringList{"V1", "V3"};
    QTest::newRow("the first record shows the next") << 3 << 0 << "V2"
                                                     << "Record: 1" << QStringList{"V2", "V3"};
    // Nothing is left to take a position from, so the caption keeps the last one reported, while
    // the boxes become empty.
    QTest::newRow("the only record leaves none") << 1 << 0 << ""
                                                 << "Record: 1" << QStringList{};
}

void TestWidgetsRecordForm::deleteShowsNeighbourWithoutCheckOrSave()
{
    QFETCH(int, vendors);
    QFETCH(int, at);
    QFETCH(QString, shown);
    QFETCH(QString, caption);
    QFETCH(QStringList, left);
    FormOpened o(vendors);
    frmVendTest &f = o.open();
    o.moveTo(at);
    f.txtFields[1]->clear(); // a check run now would refuse the record
    f.cmdDelete->click();
    QCOMPARE(f.checks, 0);
    QCOMPARE(f.saves(), 0);
    QCOMPARE(f.deletemode, qint16(0));
    QCOMPARE(o.fx.vendorCodes(), left);
    QCOMPARE(f.current(), shown);
    QCOMPARE(f.txtFields[0]->text(), shown);
    QCOMPARE(f.Data1->caption(), caption);
    QVERIFY(o.msgs.requests.isEmpty());
    QVERIFY(o.errors.isEmpty());
}

void TestWidgetsRecordForm::refreshSavesAndShowsFirst()
{
    FormOpened o(3);
    frmVendTest &f = o.open();
    o.moveTo(2);
    // Written straight to the table while the form is open. The count of 4 at the end shows that
    // the button read the table again.
    o.fx.addVendor(QStringLiteral("V4"), QStringLiteral("Added Elsewhere"));
    // An unsaved change, to prove the order: it has to be stored before the rows are read again,
    // or the new name of V3 would be lost.
    f.txtFields[1]->setText(QStringLiteral("Renamed Vendor"));
    f.cmdRefresh->click();
    QCOMPARE(f.saved, QStringList{"V3"});
    QCOMPARE(o.fx.vendorField(QStringLiteral("V3"), QStringLiteral("VENDORNAME")).toString(), QStringLiteral("Renamed Vendor"));
    QCOMPARE(f.current(), QStringLiteral("V1"));
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 1"));
    QCOMPARE(f.Data1->recordset().recordCount(), 4);
    QVERIFY(!qm::cursor::isBusy());
}

void TestWidgetsRecordForm::closeWithFailingCheckStaysOpen()
{
    FormOpened o(2);
    frmVendTest &f = o.open();
    f.txtFields[1]->clear();
    f.cmdClose->click();
    QCOMPARE(o.msgs.texts(), QStringList{NameRequired});
    QVERIFY(f.isVisible());
    QCOMPARE(f.saves(), 0);

    f.txtFields[1]->setText(QStringLiteral("Closing Name"));
    f.cmdClose->click();
    QVERIFY(!f.isVisible());
    // A dialog's result starts out as Rejected, so this value shows that the button closed the
    // form by accepting it and did not merely hide it.
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(f.saved, QStringList{"V1"});
    QCOMPARE(o.fx.vendorField(QStringLiteral("V1"), QStringLiteral("VENDORNAME")).toString(), QStringLiteral("Closing Name"));
}

void TestWidgetsRecordForm::dataErrorBox_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("scenario");
    // Both ways of ending the prefix are tried, as the box joins prefix and description with
    // nothing in between. The word in the row name keeps the names of the two sets apart.
    for (const char *p : {"Data error:", "Data error: "}) {
        const QString prefix = QString::fromLatin1(p);
        const char *blank = prefix.endsWith(QLatin1Char(' ')) ? "with the blank" : "without a blank";
        QTest::addRow("duplicate vendor id, %s", blank) << prefix << "duplicate";
        QTest::addRow("missing orders.mdb, %s", blank) << prefix << "missing";
        QTest::addRow("name too long for its field, %s", blank) << prefix << "toolong";
    }
}

void TestWidgetsRecordForm::dataErrorBox()
{
    QFETCH(QString, prefix);
    QFETCH(QString, scenario);
    FormOpened o(2, prefix);
    QTemporaryDir elsewhere;
    // The new temporary folder holds no database. The path must be changed between building the
    // form and open(), because load() reads it.
    if (scenario == QStringLiteral("missing"))
        o.form->path = qm::Database::pathIn(elsewhere.path());
    frmVendTest &f = o.open();
    if (scenario == QStringLiteral("duplicate")) {
        f.cmdAdd->click();
        // V1 is already taken, so the engine refuses the insert. The form's own check has no
        // objection, since the name is filled in.
        f.txtFields[0]->setText(QStringLiteral("V1"));
        f.txtFields[1]->setText(QStringLiteral("Second Acme"));
        f.cmdUpdate->click();
        // The form is left as it was: still adding, with what was typed.
        QCOMPARE(f.addmode, qint16(1));
        QCOMPARE(f.txtFields[0]->text(), QStringLiteral("V1"));
        QCOMPARE(f.txtFields[1]->text(), QStringLiteral("Second Acme"));
        QCOMPARE(o.fx.vendorCodes(), (QStringList{"V1", "V2"}));
    } else if (scenario == QStringLiteral("toolong")) {
        // With the usual limit of 40 the box itself would stop the text. Raised to 60 it lets 41
        // characters through, one more than the field takes, so the refusal comes from the engine.
        f.txtFields[1]->setMaxLength(60);
        f.txtFields[1]->setText(QString(41, QLatin1Char('n')));
        f.cmdUpdate->click();
        QCOMPARE(o.fx.vendorField(QStringLiteral("V1"), QStringLiteral("VENDORNAME")).toString(), QStringLiteral("Vendor 1"));
        QCOMPARE(f.current(), QStringLiteral("V1"));
    } else {
        QVERIFY(!f.Data1->isOpen());
        QCOMPARE(f.Data1->caption(), QStringLiteral("Vendors"));
    }
    QCOMPARE(o.errors.size(), 1);
    // One box only: the form's, and the engine's own message is suppressed.
    QCOMPARE(o.msgs.texts(), QStringList{prefix + o.errors[0]});
    QCOMPARE(o.msgs.requests[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(o.msgs.requests[0].title, QStringLiteral("Quillmark"));
    QVERIFY(!qm::cursor::isBusy());
}

void TestWidgetsRecordForm::busyCursorRestoredAfterSave_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("update of an existing record") << "update";
    QTest::newRow("update of a new record") << "add";
    QTest::newRow("move with an arrow") << "move";
    QTest::newRow("refresh") << "refresh";
    QTest::newRow("cancelled add") << "cancel";
    QTest::newRow("update refused by the engine") << "refused";
}

void TestWidgetsRecordForm::busyCursorRestoredAfterSave()
{
    QFETCH(QString, how);
    FormOpened o(2);
    frmVendTest &f = o.open();
    QVERIFY(!qm::cursor::isBusy());
    if (how == QStringLiteral("update")) {
        f.txtFields[1]->setText(QStringLiteral("Renamed Vendor"));
        f.cmdUpdate->click();
        QCOMPARE(o.fx.vendorField(QStringLiteral("V1"), QStringLiteral("VENDORNAME")).toString(),
                 QStringLiteral("Renamed Vendor"));
    } else if (how == QStringLiteral("add") || how == QStringLiteral("cancel")) {
        // Both rows type the same new vendor and differ only in the last click. During an add the
        // Add button acts as Cancel, so "cancel" presses cmdAdd and "add" presses cmdUpdate.
        f.cmdAdd->click();
        f.txtFields[0]->setText(QStringLiteral("V3"));
        f.txtFields[1]->setText(QStringLiteral("Third Vendor"));
        (how == QStringLiteral("add") ? f.cmdUpdate : f.cmdAdd)->click();
    } else if (how == QStringLiteral("move")) {
        f.arrow("navNext")->click();
    } else if (how == QStringLiteral("refresh")) {
        f.cmdRefresh->click();
    } else {
        f.txtFields[1]->setMaxLength(60);
        f.txtFields[1]->setText(QString(41, QLatin1Char('n')));
        f.cmdUpdate->click();
        QCOMPARE(o.errors.size(), 1);
    }
    // A cancelled add never reaches the save routine. Every other way runs it exactly once,
    // including the refused update, which is counted before the engine turns it down.
    QCOMPARE(f.saves(), how == QStringLiteral("cancel") ? 0 : 1);
    QVERIFY(!qm::cursor::isBusy());
    // Looks at Qt's own cursor as well as the program's flag, so an override cursor left behind is
    // noticed even if the flag says normal.
    QVERIFY(!QApplication::overrideCursor());
}

// ---- search dialog

void TestWidgetsRecordForm::searchTexts_data()
{
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label1");
    QTest::addColumn<QString>("label2");
    QTest::addColumn<QString>("filterCaption");
    QTest::addColumn<QString>("allCaption");
    QTest::addColumn<QString>("allRows");
    QTest::newRow("purchase orders") << "PurchaseOrders"
                                     << "Search Purchase Orders by Vendor Name"
                                     << "Vendor Search Criteria:"
                                     << "Example: smith*, or *smith*"
                                     << "&Filter Vendors"
                                     << "&All Vendors"
                                     << "vendorname like '*'";
    QTest::newRow("sales orders") << "SalesOrders"
                                  << "Search Sales Orders by Customer Name"
                                  << "Customer Search Criteria:"
                                  << "Example: smith*, or *smith*"
                                  << "&Filter Customers"
                                  << "&All Customers"
                                  << "customername like '*'";
    QTest::newRow("inventory") << "Inventory"
                               << "Search Inventory by Description"
                               << "Description Search Criteria:"
                               << "Example: equip*, or *equip*"
                               << "&Filter Items"
                               << "&All Items"
                               << "itemdesc1 like '*'";
    QTest::newRow("customers") << "Customers"
                               << "Search Customers by Name"
                               << "Customer Search Criteria:"
                               << "Example: smith*, or *smith*"
                               << "&Filter Customers"
                               << "&All Customers"
                               << "customername like '*'";
    QTest::newRow("vendors") << "Vendors"
                             << "Search Vendors by Name"
                             << "Vendor Search Criteria:"
                             << "Example: smith*, or *smith*"
                             << "&Filter Vendors"
                             << "&All Vendors"
                             << "vendorname like '*'";
}

void TestWidgetsRecordForm::searchTexts()
{
    QFETCH(QString, instance);
    QFETCH(QString, caption);
    QFETCH(QString, label1);
    QFETCH(QString, label2);
    QFETCH(QString, filterCaption);
    QFETCH(QString, allCaption);
    QFETCH(QString, allRows);
    // A condition no button could produce, so the final comparison cannot pass on a left-over
    // starting value.
    Condition filter = Condition::like(QStringLiteral("nothing"), QStringLiteral("set"));
    QStringList seen;
    // Noted inside the lambda and checked after it. A failing QVERIFY in there would only leave
    // the lambda and keep the dialog open.
    bool modal = false, fixedButtons = false;
    QVERIFY(runSearch(*instanceNamed(instance), filter, [&](FrmSearch &d) {
        modal = d.isModal();
        fixedButtons = !(d.windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
        seen << d.windowTitle() << d.findChild<QLabel *>(QStringLiteral("Label1"))->text()
             << d.findChild<QLabel *>(QStringLiteral("Label2"))->text() << d.Filter->text() << d.Close->text()
             << d.Criteria->text() << d.Criteria->objectName() << d.Filter->objectName() << d.Close->objectName();
        d.Filter->click(); // with the initial "*": the same rows as the all-rows button
    }));
    QVERIFY(modal);
    QVERIFY(fixedButtons);
    QCOMPARE(seen, (QStringList{caption, label1, label2, filterCaption, allCaption, "*", "Criteria", "Filter", "Close"}));
    QCOMPARE(filter.text(), allRows);
}

void TestWidgetsRecordForm::searchFilterTakesPattern_data()
{
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("condition");
    // The doubling appears in the text form of the condition. The value the condition holds keeps
    // the single quote, as the test checks separately.
    QTest::newRow("a quote is doubled") << "Vendors"
                                        << "o'neil*"
                                        << "vendorname like 'o''neil*'";
    QTest::newRow("part of a name") << "Customers"
                                    << "*smith*"
                                    << "customername like '*smith*'";
    QTest::newRow("no wildcard") << "SalesOrders"
                                 << "smith"
                                 << "customername like 'smith'";
    QTest::newRow("items by description") << "Inventory"
                                          << "equip*"
                                          << "itemdesc1 like 'equip*'";
    QTest::newRow("purchase orders by vendor") << "PurchaseOrders"
                                               << "*'s"
                                               << "vendorname like '*''s'";
    // An empty pattern is taken as it is and not turned into "*".
    QTest::newRow("empty criteria") << "Vendors"
                                    << ""
                                    << "vendorname like ''";
}

void TestWidgetsRecordForm::searchFilterTakesPattern()
{
    QFETCH(QString, instance);
    QFETCH(QString, typed);
    QFETCH(QString, condition);
    Condition filter = instanceNamed(instance)->allRows();
    QVERIFY(runSearch(*instanceNamed(instance), filter, [&](FrmSearch &d) {
        // The dialog opens with "*" in the box, so without this the typed text would be added to
        // it. The keys and the mouse click then go through the real event handling, unlike
        // setText() and click().
        d.Criteria->clear();
        QTest::keyClicks(d.Criteria, typed);
        QTest::mouseClick(d.Filter, Qt::LeftButton);
    }));
    QCOMPARE(filter.text(), condition);
    QCOMPARE(filter.value.toString(), typed); // the pattern itself goes in as a bound value
}

void TestWidgetsRecordForm::searchFilterWithQuoteSelectsRows()
{
    WidgetFixture fx;
    fx.addVendor(QStringLiteral("V1"), QStringLiteral("O'Neil Hardware"));
    // The four names each test one point. The first differs from the pattern in case, this one
    // lacks the leading o', the third goes on after "o'neil" and has a second quote, and the last
    // has no name at all.
    fx.addVendor(QStringLiteral("V2"), QStringLiteral("Neil Supply"));
    fx.addVendor(QStringLiteral("V3"), QStringLiteral("o'neill's tools"));
    fx.addVendor(QStringLiteral("V4"), QVariant());
    Condition filter = qm::search::Vendors.allRows();
    QVERIFY(runSearch(qm::search::Vendors, filter, [&](FrmSearch &d) {
        d.Criteria->setText(QStringLiteral("o'neil*"));
        d.Filter->click();
    }));
    qm::DataControl dc;
    dc.setDatabaseName(qm::Database::defaultPath());
    dc.setRecordSource(qm::RecordSource::filtered(QStringLiteral("VENDOR"), filter, QStringLiteral("VENDORNAME")));
    QVERIFY(dc.refresh());
    QStringList names;
    qm::Recordset &rs = dc.recordset();
    // Column 1 of each row is the vendor's name. The rows are read by index, so the current record
    // does not have to move.
    for (int i = 0; i < rs.recordCount(); ++i)
        names << rs.rowAt(i)[1].toString();
    QCOMPARE(names, (QStringList{"O'Neil Hardware", "o'neill's tools"}));

    // The all-rows condition leaves out the vendor without a name.
    dc.setRecordSource(qm::RecordSource::filtered(QStringLiteral("VENDOR"), qm::search::Vendors.allRows()));
    QVERIFY(dc.refresh());
    // Four vendors minus the one with a null name: in SQL a null never satisfies like, not even
    // with the pattern "*".
    QCOMPARE(dc.recordset().recordCount(), 3);
}

void TestWidgetsRecordForm::searchAllRowsButton_data()
{
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("allRows");
    QTest::newRow("purchase orders") << "PurchaseOrders"
                                     << "vendorname like '*'";
    QTest::newRow("inventory") << "Inventory"
                               << "itemdesc1 like '*'";
    QTest::newRow("customers") << "Customers"
                               << "customername like '*'";
}

void TestWidgetsRecordForm::searchAllRowsButton()
{
    QFETCH(QString, instance);
    QFETCH(QString, allRows);
    // Starts from a narrower pattern on the same field, so the all-rows condition at the end can
    // only come from the button.
    Condition filter = Condition::like(instanceNamed(instance)->field, QStringLiteral("smith*"));
    QVERIFY(runSearch(*instanceNamed(instance), filter, [&](FrmSearch &d) {
        d.Criteria->setText(QStringLiteral("jones*")); // what is typed does not matter
        // Despite its name, Close is the button with the "All" caption. It sets the filter to all
        // rows, whereas the window's close box leaves the filter as it was.
        QTest::mouseClick(d.Close, Qt::LeftButton);
    }));
    QCOMPARE(filter.text(), allRows);
}

void TestWidgetsRecordForm::searchCloseBoxKeepsPreviousFilter_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("window's close box") << "close";
    QTest::newRow("Esc key") << "escape";
}

void TestWidgetsRecordForm::searchCloseBoxKeepsPreviousFilter()
{
    QFETCH(QString, how);
    // Differs both from the typed "zenith*" and from the all-rows condition, so either of them
    // slipping into the filter would be noticed.
    Condition filter = Condition::like(QStringLiteral("vendorname"), QStringLiteral("acme*"));
    bool closed = false;
    QVERIFY(runSearch(qm::search::Vendors, filter, [&](FrmSearch &d) {
        d.Criteria->setText(QStringLiteral("zenith*"));
        if (how == QStringLiteral("close"))
            closed = d.close();
        else {
            // Esc brings no return value as close() does, so whether the dialog went away is read
            // from its visibility.
            QTest::keyClick(&d, Qt::Key_Escape);
            closed = !d.isVisible();
        }
    }));
    QVERIFY(closed);
    QCOMPARE(filter.text(), QStringLiteral("vendorname like 'acme*'"));
}

void TestWidgetsRecordForm::searchEachShowingStartsAfresh()
{
    Condition filter = qm::search::Customers.allRows();
    QString atLoad;
    QVERIFY(runSearch(qm::search::Customers, filter, [&](FrmSearch &d) {
        d.Criteria->setText(QStringLiteral("smith*"));
        d.Filter->click();
    }));
    QCOMPARE(filter.text(), QStringLiteral("customername like 'smith*'"));
    QVERIFY(runSearch(qm::search::Customers, filter, [&](FrmSearch &d) {
        // The filter still holds "smith*" from the first showing, yet the box must start with "*".
        // So the dialog does not fill the box from the condition it is given.
        atLoad = d.Criteria->text();
        d.reject();
    }));
    QCOMPARE(atLoad, QStringLiteral("*"));
    QCOMPARE(filter.text(), QStringLiteral("customername like 'smith*'"));
}

// Every caption of the dialog shows whole in the suite's font and in a larger
// one: the design boxes were measured for a narrower font.
void TestWidgetsRecordForm::searchCaptionsShowWhole_data()
{
    QTest::addColumn<QString>("instance");
    QTest::addColumn<int>("pointSize");
    for (const char *name : {"PurchaseOrders", "SalesOrders", "Inventory", "Customers", "Vendors"})
        for (int size : {8, 10})
            QTest::addRow("%s, %d pt", name, size) << QString::fromLatin1(name) << size;
}

void TestWidgetsRecordForm::searchCaptionsShowWhole()
{
    QFETCH(QString, instance);
    QFETCH(int, pointSize);
    const QFont before = QApplication::font();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(pointSize);
    // Set before the dialog is built so that it is built under this font, and put back straight
    // afterwards. The checks below can leave the function early, and then nothing would restore it
    // for the following tests.
    QApplication::setFont(font);
    Condition filter = instanceNamed(instance)->allRows();
    // Built directly instead of through runSearch: only sizes and positions are read, so the
    // dialog is never shown and needs no driving.
    FrmSearch d(*instanceNamed(instance), filter);
    QApplication::setFont(before);
    auto *label1 = d.findChild<QLabel *>(QStringLiteral("Label1"));
    auto *label2 = d.findChild<QLabel *>(QStringLiteral("Label2"));
    // A label cuts off text wider than its inner area, so the measured text width must fit there.
    // For the buttons further down, sizeHint() is used because it includes the frame and margins
    // around the caption.
    for (QLabel *l : {label1, label2})
        QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width(), qPrintable(l->text()));
    for (QPushButton *b : {d.Filter, d.Close})
        QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->text()));
    // Nothing grew over its neighbour or out of the dialog.
    const QList<std::pair<QWidget *, QWidget *>> neighbours{
        {label1, d.Criteria}, {label2, d.Filter}, {d.Filter, d.Close}, {label2, d.Close}};
    // geometry() is given in the parent's coordinates, so this comparison, like the one with the
    // dialog's rectangle below, holds for controls placed directly on the dialog.
    for (auto [a, b] : neighbours)
        QVERIFY2(!a->geometry().intersects(b->geometry()), qPrintable(a->objectName() + QLatin1Char('/') + b->objectName()));
    for (QWidget *w : {static_cast<QWidget *>(label1), static_cast<QWidget *>(label2), static_cast<QWidget *>(d.Criteria),
                       static_cast<QWidget *>(d.Filter), static_cast<QWidget *>(d.Close)})
        QVERIFY2(d.rect().contains(w->geometry()), qPrintable(w->objectName()));
}

// Creates the application object and runs all the slots. The moc file is included afterwards
// because a class with Q_OBJECT defined in a source file needs its generated code in the same
// translation unit.
QTEST_MAIN(TestWidgetsRecordForm)
#include "tst_widgets_recordform.moc"
