// The company form: opening on the first record, Add/Cancel, Update while
// adding and while browsing, Refresh, Delete of the only record, an empty
// table, a rate that is not a number refused by name, and the rate reaching
// the orders.
#include "busycursor.h"
#include "companydialog.h"
#include "fixture.h"
#include "formats.h"
#include "messagebox.h"
#include "orderheaderform.h"

#include <QPushButton>

using namespace qmtest;
using qm::company::CompanyDialog;

namespace {

// Keeps just the texts of the messages, in order of arrival, and answers each with OK. The form
// can so report an error in the middle of a click without stopping the test.
struct Messages {
    QStringList texts;
    Messages()
    {
        qm::setMessageAnswerer([this](const qm::MessageRequest &r) {
            texts << r.text;
            return QMessageBox::Ok;
        });
    }
    ~Messages() { qm::setMessageAnswerer({}); }
};

// Records are added first and the form is opened afterwards, so that it finds them. The form is
// null until open() is called, and box, type and the two verify methods need it. Being the last
// member it is destroyed before the message recorder and the fixture it works with.
struct CompanyForm {
    Fixture fx;
    InDir cwd{fx.dir.path()};
    Messages msgs;
    std::unique_ptr<CompanyDialog> form;

    // The city is the same for each company, so a test can check a field it never typed in.
    void addCompany(const QString &name, const QVariant &rate)
    {
        fx.exec(QStringLiteral("INSERT INTO Company (CompanyName, City, SalesTax) VALUES (?, 'Austin', ?)"), {name, rate});
    }
    CompanyDialog &open()
    {
        form = std::make_unique<CompanyDialog>();
        form->show();
        return *form;
    }
    // The boxes go by number. As the tests below show, 0 is the name, 1 the address, 2 the city, 3
    // the state, 5 the phone and 7 the sales tax rate.
    QString box(int i) const { return form->txtFields[i]->text(); }
    // Replaces the whole text at once. QLineEdit then emits textChanged but not textEdited, which
    // it keeps for a user's own typing.
    void type(int i, const QString &text) { form->txtFields[i]->setText(text); }
    int count() { return fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Company")).toInt(); }
    // Reads one field past the form. A column name can't be bound as a parameter, so it is put
    // into the SQL text and must be a plain field name, while the company name is bound.
    QVariant stored(const QString &name, const QString &field)
    {
        return fx.scalar(QStringLiteral("SELECT %1 FROM Company WHERE CompanyName = ?").arg(field), {name});
    }
    // The state outside an addition: the button reads Add and the controls that leave or replace
    // the record are usable. A failed check here returns from this helper alone. The test is
    // marked as failed, but its next lines still run.
    void verifyBrowsing()
    {
        QCOMPARE(form->cmdAdd->text(), QStringLiteral("&Add"));
        QCOMPARE(form->addmode, qint16(0));
        // The casts give the braced list one element type, without which the loop would not
        // compile.
        for (QWidget *w : {static_cast<QWidget *>(form->Data1), static_cast<QWidget *>(form->cmdDelete),
                           static_cast<QWidget *>(form->cmdRefresh), static_cast<QWidget *>(form->cmdClose)})
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    }
    // The reverse of verifyBrowsing. The same button now reads Cancel, and moving, deleting,
    // refreshing and closing are barred until the new record is stored or dropped. Update stays
    // usable, as it is what stores the record.
    void verifyAdding()
    {
        QCOMPARE(form->cmdAdd->text(), QStringLiteral("&Cancel"));
        QCOMPARE(form->addmode, qint16(1));
        for (QWidget *w : {static_cast<QWidget *>(form->Data1), static_cast<QWidget *>(form->cmdDelete),
                           static_cast<QWidget *>(form->cmdRefresh), static_cast<QWidget *>(form->cmdClose)})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(form->cmdUpdate->isEnabled());
    }
};

} // namespace

class TestCompanyForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { qmtest::bothEngines(); }
    void init() { qmtest::takeEngineOfRow(); }
    void opensOnFirstRecordWithHiddenDataControl();
    void addUpdateShowsNewRecordAndRefreshShowsFirst();
    void cancelRestoresShownRecord();
    void updateStoresChangedBoxes();
    void nonNumericRateRefused_data();
    void nonNumericRateRefused();
    void emptyRateStoresZero_data();
    void emptyRateStoresZero();
    void deleteOnlyRecordLeavesNoCurrentRecord();
    void emptyTableHarmlessAndAddBeginsRecord();
    void typingWithNoRecordBeginsOneOnUpdate_data();
    void typingWithNoRecordBeginsOneOnUpdate();
    void taxRateBecomesNewOrdersRate();
    void missingDatabaseNeverEndsProgram();
};

void TestCompanyForm::opensOnFirstRecordWithHiddenDataControl()
{
    CompanyForm c;
    c.addCompany(QStringLiteral("First Co"), 0.0825);
    c.addCompany(QStringLiteral("Second Co"), 0.05);
    CompanyDialog &f = c.open();
    QCOMPARE(f.windowTitle(), QStringLiteral("Company Maintenance"));
    QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(f.findChild<qm::DataControl *>(QStringLiteral("Data1")), f.Data1);
    // isVisibleTo asks whether the control would show if the form does, so it tells a control
    // hidden on purpose from one whose form is not on screen yet.
    QVERIFY(!f.Data1->isVisibleTo(&f));
    // The boxes are also found by names that carry their number, from txtFields(0) to
    // txtFields(7).
    for (int i = 0; i < 8; ++i)
        QCOMPARE(f.findChild<QLineEdit *>(QStringLiteral("txtFields(%1)").arg(i)), f.txtFields[i]);
    QCOMPARE(c.box(0), QStringLiteral("First Co"));
    QCOMPARE(c.box(2), QStringLiteral("Austin"));
    QCOMPARE(c.box(7), QStringLiteral("0.0825"));
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 1"));
    QCOMPARE(f.txtFields[3]->maxLength(), 2);
    QCOMPARE(f.txtFields[0]->maxLength(), 40);
    QVERIFY(!qm::cursor::isBusy());
    QVERIFY(c.msgs.texts.isEmpty());
}

void TestCompanyForm::addUpdateShowsNewRecordAndRefreshShowsFirst()
{
    CompanyForm c;
    c.addCompany(QStringLiteral("First Co"), 0.0825);
    CompanyDialog &f = c.open();
    f.cmdAdd->click();
    c.verifyAdding();
    QCOMPARE(c.box(0), QString()); // the new record's boxes start empty
    QCOMPARE(c.box(7), QString());
    c.type(0, QStringLiteral("Second Co"));
    c.type(3, QStringLiteral("TX"));
    c.type(7, QStringLiteral("0.07"));
    f.cmdUpdate->click();
    c.verifyBrowsing();
    QCOMPARE(c.count(), 2);
    QCOMPARE(c.stored(QStringLiteral("Second Co"), QStringLiteral("ST")).toString(), QStringLiteral("TX"));
    QCOMPARE(c.stored(QStringLiteral("Second Co"), QStringLiteral("SalesTax")).toDouble(), 0.07);
    // A box left empty is stored as null, not as empty text. The rate is the exception, as
    // emptyRateStoresZero shows.
    QVERIFY(c.stored(QStringLiteral("Second Co"), QStringLiteral("City")).isNull());
    QCOMPARE(c.box(0), QStringLiteral("Second Co")); // the stored record is current
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 2"));
    QVERIFY(!qm::cursor::isBusy());

    // Refresh reads the records again and goes to the first, so the company just added is no
    // longer the one shown.
    f.cmdRefresh->click();
    QCOMPARE(c.box(0), QStringLiteral("First Co"));
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 1"));
    QVERIFY(c.msgs.texts.isEmpty());
}

void TestCompanyForm::cancelRestoresShownRecord()
{
    CompanyForm c;
    c.addCompany(QStringLiteral("First Co"), 0.0825);
    CompanyDialog &f = c.open();
    f.cmdAdd->click();
    c.type(0, QStringLiteral("Dropped Co"));
    // The same button as above, now acting as Cancel. The typed name must reach neither the table
    // nor the boxes.
    f.cmdAdd->click(); // Cancel
    c.verifyBrowsing();
    QCOMPARE(c.box(0), QStringLiteral("First Co"));
    QCOMPARE(c.count(), 1);
    QVERIFY(!qm::cursor::isBusy());
}

void TestCompanyForm::updateStoresChangedBoxes()
{
    CompanyForm c;
    c.addCompany(QStringLiteral("First Co"), 0.0825);
    CompanyDialog &f = c.open();
    c.type(5, QStringLiteral("555-0100"));
    c.type(7, QStringLiteral("0.0625"));
    f.cmdUpdate->click();
    // Still one company, so Update changed the shown record and did not add another.
    QCOMPARE(c.count(), 1);
    QCOMPARE(c.stored(QStringLiteral("First Co"), QStringLiteral("Phone")).toString(), QStringLiteral("555-0100"));
    QCOMPARE(c.stored(QStringLiteral("First Co"), QStringLiteral("SalesTax")).toDouble(), 0.0625);
    // The city was not typed in, so it must come through the update as it was.
    QCOMPARE(c.stored(QStringLiteral("First Co"), QStringLiteral("City")).toString(), QStringLiteral("Austin"));
    QVERIFY(c.msgs.texts.isEmpty());
    QVERIFY(!qm::cursor::isBusy());
}

// A rate that is no finite number is refused by name before anything is
// stored, where it used to reach the engine or be taken as 0.
void TestCompanyForm::nonNumericRateRefused_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("typed");
    QTest::newRow("shown record, words") << false << QStringLiteral("eight percent");
    QTest::newRow("new record, words") << true << QStringLiteral("eight percent");
    // QString's own conversion to double accepts "inf" and "nan" as valid, so testing whether the
    // text converts is not enough to refuse these two rows.
    QTest::newRow("shown record, infinity") << false << QStringLiteral("inf");
    QTest::newRow("new record, not a number") << true << QStringLiteral("NaN");
    // The largest double is about 1.8e308, so this text looks like a number but has no finite
    // value.
    QTest::newRow("shown record, too large") << false << QStringLiteral("1e309");
}

void TestCompanyForm::nonNumericRateRefused()
{
    QFETCH(bool, adding);
    QFETCH(QString, typed);
    CompanyForm c;
    c.addCompany(QStringLiteral("First Co"), 0.0825);
    CompanyDialog &f = c.open();
    // The company the rate is meant for, looked up again after the correction.
    const QString name = adding ? QStringLiteral("New Co") : QStringLiteral("First Co");
    if (adding) {
        f.cmdAdd->click();
        c.type(0, name);
    }
    c.type(7, typed);
    f.cmdUpdate->click();
    QCOMPARE(c.msgs.texts, QStringList{QStringLiteral("Sales Tax Rate must be a number.")});
    // In both cases one company remains: a refused new record is not stored in part, and the old
    // one keeps its rate.
    QCOMPARE(c.count(), 1);
    QCOMPARE(c.stored(QStringLiteral("First Co"), QStringLiteral("SalesTax")).toDouble(), 0.0825);
    // Nothing typed is lost: the form stays as it was for a correction.
    QCOMPARE(c.box(7), typed);
    QCOMPARE(c.box(0), name);
    if (adding)
        c.verifyAdding();
    else
        c.verifyBrowsing();
    QVERIFY(!qm::cursor::isBusy());

    // Correcting the rate alone is enough. For a new record the name typed before the refusal is
    // stored with it.
    c.type(7, QStringLiteral("0.08"));
    f.cmdUpdate->click();
    // Still the one message from the refusal, so the second Update raised none.
    QCOMPARE(c.msgs.texts.size(), 1);
    QCOMPARE(c.stored(name, QStringLiteral("SalesTax")).toDouble(), 0.08);
    QCOMPARE(c.count(), adding ? 2 : 1);
    c.verifyBrowsing();
}

void TestCompanyForm::emptyRateStoresZero_data()
{
    QTest::addColumn<bool>("adding");
    QTest::newRow("shown record") << false;
    QTest::newRow("new record") << true;
}

void TestCompanyForm::emptyRateStoresZero()
{
    QFETCH(bool, adding);
    CompanyForm c;
    c.addCompany(QStringLiteral("First Co"), 0.0825);
    CompanyDialog &f = c.open();
    const QString name = adding ? QStringLiteral("New Co") : QStringLiteral("First Co");
    if (adding) {
        f.cmdAdd->click();
        c.type(0, name);
    }
    // For the shown record this clears 0.0825. For a new record the box is empty already, so the
    // row covers a rate that was never filled in.
    c.type(7, QString());
    f.cmdUpdate->click();
    QVERIFY2(c.msgs.texts.isEmpty(), qPrintable(c.msgs.texts.join(QLatin1Char('|'))));
    const QVariant rate = c.stored(name, QStringLiteral("SalesTax"));
    // A null also converts to 0.0, so without this check the next line would pass for a rate that
    // was not stored at all.
    QVERIFY(!rate.isNull());
    QCOMPARE(rate.toDouble(), 0.0);
    // The box was left empty and now shows the stored value.
    QCOMPARE(c.box(7), QStringLiteral("0"));
    c.verifyBrowsing();
}

void TestCompanyForm::deleteOnlyRecordLeavesNoCurrentRecord()
{
    CompanyForm c;
    c.addCompany(QStringLiteral("Only Co"), 0.0825);
    CompanyDialog &f = c.open();
    f.cmdDelete->click();
    QVERIFY(c.msgs.texts.isEmpty()); // no question
    QCOMPARE(c.count(), 0);
    // No record takes the deleted one's place, and the boxes are emptied rather than left showing
    // it.
    QVERIFY(!f.Data1->recordset().hasCurrent());
    QCOMPARE(c.box(0), QString());
    QCOMPARE(c.box(7), QString());
    QVERIFY(!qm::cursor::isBusy());

    // With no current record the buttons do nothing harmful.
    f.cmdDelete->click();
    QVERIFY(c.msgs.texts.isEmpty());
    f.cmdRefresh->click();
    QVERIFY(c.msgs.texts.isEmpty());
    // With the boxes empty, Update must not store a blank company. A message is allowed here but
    // not required, and the loop below accepts just those that begin as data errors.
    f.cmdUpdate->click();
    QCOMPARE(c.count(), 0);
    for (const QString &m : c.msgs.texts)
        QVERIFY2(m.startsWith(QStringLiteral("Data error: ")), qPrintable(m));
    QVERIFY(f.isVisible());
    QVERIFY(!qm::cursor::isBusy());
}

void TestCompanyForm::emptyTableHarmlessAndAddBeginsRecord()
{
    CompanyForm c;
    CompanyDialog &f = c.open();
    for (int i = 0; i < 8; ++i)
        QCOMPARE(c.box(i), QString());
    f.cmdRefresh->click();
    f.cmdDelete->click();
    // Nothing has been typed, so no record is begun. typingWithNoRecordBeginsOneOnUpdate covers
    // the same click with text in the boxes.
    f.cmdUpdate->click();
    QCOMPARE(c.count(), 0);
    QVERIFY(f.isVisible());
    c.verifyBrowsing();

    // The clicks on the empty table may have left messages. Clearing them makes the later check
    // speak for the addition alone.
    c.msgs.texts.clear();
    f.cmdAdd->click();
    c.verifyAdding();
    c.type(0, QStringLiteral("Quillmark Trading"));
    c.type(7, QStringLiteral("0.0825"));
    f.cmdUpdate->click();
    QVERIFY(c.msgs.texts.isEmpty());
    c.verifyBrowsing();
    QCOMPARE(c.count(), 1);
    QCOMPARE(c.stored(QStringLiteral("Quillmark Trading"), QStringLiteral("SalesTax")).toDouble(), 0.0825);
    QCOMPARE(c.box(0), QStringLiteral("Quillmark Trading"));
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 1"));
}

// A new user types into the empty form and presses Update without Add: the
// typing becomes the company record instead of a "no current record" error
// that loses it. The same after the only record was deleted.
void TestCompanyForm::typingWithNoRecordBeginsOneOnUpdate_data()
{
    QTest::addColumn<bool>("deletedFirst");
    QTest::newRow("new database") << false;
    QTest::newRow("only record deleted") << true;
}

void TestCompanyForm::typingWithNoRecordBeginsOneOnUpdate()
{
    QFETCH(bool, deletedFirst);
    CompanyForm c;
    // The record must exist before the form opens, so that the form has something to delete.
    if (deletedFirst)
        c.addCompany(QStringLiteral("Old Co"), 0.05);
    CompanyDialog &f = c.open();
    if (deletedFirst)
        f.cmdDelete->click();
    // Both rows go on from the same point: an open form, no company in the table and no press of
    // Add.
    QCOMPARE(c.count(), 0);
    c.type(0, QStringLiteral("First Trading"));
    c.type(1, QStringLiteral("1 Main St"));
    c.type(7, QStringLiteral("0.0725"));
    f.cmdUpdate->click();
    QCOMPARE(c.msgs.texts, QStringList{});
    QCOMPARE(c.count(), 1);
    QCOMPARE(c.stored(QStringLiteral("First Trading"), QStringLiteral("Address")).toString(), QStringLiteral("1 Main St"));
    QCOMPARE(c.stored(QStringLiteral("First Trading"), QStringLiteral("SalesTax")).toDouble(), 0.0725);
    // Update has both begun and stored the record, so the form must not be left in the adding
    // state.
    c.verifyBrowsing();
    QCOMPARE(c.box(0), QStringLiteral("First Trading"));
    QVERIFY(!qm::cursor::isBusy());
}

void TestCompanyForm::taxRateBecomesNewOrdersRate()
{
    CompanyForm c;
    c.addCompany(QStringLiteral("First Co"), 0.0825);
    c.open();
    c.type(7, QStringLiteral("0.0725"));
    c.form->cmdUpdate->click();
    c.form->cmdClose->click();
    QVERIFY(!c.form->isVisible());

    // The existing order has a rate of 0.01, unlike the company's 0.0725. A new order that copied
    // its rate from the order shown would therefore fail the checks below.
    c.fx.exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, ORDERDATE, ORDERTYPE, VENDORNAME, TAXRATE) "
                             "VALUES ('1', '2026-01-15', 'PO', 'Acme', 0.01)"));
    qm::orders::OrderProgram program(qm::orders::purchaseSide());
    program.CurrentOrderNo = QStringLiteral("1");
    qm::orders::OrderHeaderForm header(program);
    header.show();
    QCoreApplication::processEvents(); // the header form's activation
    // The header must open on the existing order first, so that the click on Add is what begins
    // the new one.
    QCOMPARE(header.addmode, qint16(0));
    header.cmdAdd->click();
    QCOMPARE(header.addmode, qint16(1));
    // Checks the rate both as formatted text and as a number, since the text alone could hide a
    // rounded value.
    QCOMPARE(header.MaskEdBox1[5]->text(), qm::fmt::formatNumber(0.0725, qm::fmt::Rate));
    QCOMPARE(header.MaskEdBox1[5]->number(), 0.0725);
    QVERIFY(c.msgs.texts.isEmpty());
}

void TestCompanyForm::missingDatabaseNeverEndsProgram()
{
    // No fixture here: the working folder is empty, so the form finds no database. The locals are
    // destroyed in reverse, the form first and the folder last.
    QTemporaryDir empty;
    InDir cwd(empty.path());
    Messages msgs;
    CompanyDialog f;
    f.show();
    // Opening reports the missing database once, not once for each box or control.
    QCOMPARE(msgs.texts.size(), 1);
    QVERIFY2(msgs.texts[0].startsWith(QStringLiteral("Data error: ")), qPrintable(msgs.texts[0]));
    // Add stands at both ends of the list, so it is pressed again in whatever state the other
    // buttons leave the form. Disabled buttons are passed over, as a user could not press them.
    for (QPushButton *b : {f.cmdAdd, f.cmdUpdate, f.cmdRefresh, f.cmdDelete, f.cmdAdd})
        if (b->isEnabled())
            b->click();
    QVERIFY(f.isVisible());
    for (const QString &m : msgs.texts)
        QVERIFY2(m.startsWith(QStringLiteral("Data error: ")), qPrintable(m));
    // SQLite by default creates a missing file when it opens one, so a careless open would leave
    // an empty database behind.
    QVERIFY(!QFile::exists(qm::Database::pathIn(empty.path()))); // nothing made on the way
    f.cmdClose->click();
    QVERIFY(!f.isVisible());
}

QTEST_MAIN(TestCompanyForm)
#include "tst_company_form.moc"
