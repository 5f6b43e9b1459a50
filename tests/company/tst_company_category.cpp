// The category list: its one cell check under the program's own title, the
// header-click sort, rows added in the empty last row and deleted unasked.
#include "fixture.h"
#include "frmcatlst.h"
#include "gridkeys.h"
#include "messagebox.h"
#include "sortindex.h"
#include "twips.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace qmtest;
using qm::company::frmCatlst;

namespace {

// Records each request the program makes and answers it with OK, so no box waits for a person. The
// whole request is kept, since lengthCheck compares the title and the buttons as well as the text.
struct Messages {
    QList<qm::MessageRequest> requests;
    Messages()
    {
        // The answerer holds a pointer to this object, so a Messages must stay where it was built
        // for as long as it is installed.
        qm::setMessageAnswerer([this](const qm::MessageRequest &r) {
            requests << r;
            return QMessageBox::Ok;
        });
    }
    // Takes the answerer out before the list it writes to is gone.
    ~Messages() { qm::setMessageAnswerer({}); }
};

// The member order matters. The fixture's folder must exist before cwd and the form use it, and
// members are destroyed in reverse, so the form goes first, while the message recorder and the
// database are still there.
struct CategoryList {
    Fixture fx;
    InDir cwd{fx.dir.path()};
    Messages msgs;
    std::unique_ptr<frmCatlst> form;

    // The rows go in before the form is made, so its first reading of the table already finds
    // them.
    explicit CategoryList(const QStringList &descriptions)
    {
        for (const QString &d : descriptions)
            fx.exec(QStringLiteral("INSERT INTO Catagory (CatagoryDesc) VALUES (?)"), {d});
        form = std::make_unique<frmCatlst>();
        form->show(); // the list opens its data when first shown
    }
    // What the grid shows, in the order shown. The empty row at the end is skipped, so an
    // untouched list gives just its stored categories.
    QStringList rows() const
    {
        QStringList out;
        auto *m = form->DBGrid1->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (!form->DBGrid1->isNewRow(r))
                out << m->data(m->index(r, 0), Qt::DisplayRole).toString();
        return out;
    }
    // What the table holds, read past the form. The order is by rowid, so sorting the grid doesn't
    // change this result, and comparing it with rows() tells a cell that merely looks changed from
    // one that was stored.
    QStringList stored()
    {
        QStringList out;
        qm::Statement q = fx.db->exec(QStringLiteral("SELECT CatagoryDesc FROM Catagory ORDER BY rowid"), {}, "test");
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

} // namespace

// Qt Test repeats each test for each global row that initTestCase_data adds, and calls init before
// each of those runs. Each test builds its own CategoryList, so no category carries over from one
// to the next.
class TestCompanyCategory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { qmtest::bothEngines(); }
    void init() { qmtest::takeEngineOfRow(); }
    // lengthCheck expects this title on the refusal's box.
    void initTestCase() { qm::setApplicationTitle(QStringLiteral("Orders")); } // as the program's main does
    void cleanupTestCase() { qm::setApplicationTitle(QStringLiteral("Quillmark")); }
    void lengthCheck_data();
    void lengthCheck();
    void headerClickSortsAlphabetically();
    void addInLastRowAndDeleteUnasked();
    void passingThroughCellsStoresNothing_data();
    void passingThroughCellsStoresNothing();
    void downStoresTypedRow_data();
    void downStoresTypedRow();
    void captionsAndLayout();
};

// The limit lies between 10 and 11 characters: "Fasteners!" is 9 letters and a mark and passes, a
// second mark makes 11 and is refused. The new row has the same limit, with "Electrical" at 10 and
// "Electricals" at 11.
void TestCompanyCategory::lengthCheck_data()
{
    QTest::addColumn<bool>("inNewRow");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("10 characters") << false << QStringLiteral("Fasteners!") << true;
    QTest::newRow("11 characters") << false << QStringLiteral("Fasteners!!") << false;
    QTest::newRow("11 characters in the new row") << true << QStringLiteral("Electricals") << false;
    QTest::newRow("10 characters in the new row") << true << QStringLiteral("Electrical") << true;
    QTest::newRow("empty is the table's matter") << false << QString() << true;
    // Row 1 already holds "Paint", so accepting it in row 0 leaves two equal categories stored.
    QTest::newRow("repeated is the table's matter") << false << QStringLiteral("Paint") << true;
}

void TestCompanyCategory::lengthCheck()
{
    QFETCH(bool, inNewRow);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    CategoryList l({QStringLiteral("Tools"), QStringLiteral("Paint")});
    // Tools and Paint take rows 0 and 1, which makes row 2 the empty last one.
    const int row = inNewRow ? 2 : 0;
    QCOMPARE(l.form->DBGrid1->editCell(row, 0, text), accepted);
    if (accepted) {
        QVERIFY(l.msgs.requests.isEmpty());
    } else {
        QCOMPARE(l.msgs.requests.size(), 1);
        QCOMPARE(l.msgs.requests[0].text, QStringLiteral("Catagory text length is to long"));
        QCOMPARE(l.msgs.requests[0].title, QStringLiteral("Orders"));
        QCOMPARE(l.msgs.requests[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    // The row is dropped some time after the refusal, from the event loop, so the test polls for
    // it. Without the wait the commit below could meet a row still being added.
    if (inNewRow && !accepted)
        QTRY_VERIFY(!l.form->DBGrid1->isAdding()); // the empty new row is dropped
    // After a refusal there is nothing left to commit, and that must count as success too.
    if (inNewRow)
        QVERIFY(l.form->DBGrid1->commitNewRow());
    // A refusal leaves both lists at the two starting rows. An accepted text replaces Tools in row
    // 0 or follows as a third row.
    QStringList expected{QStringLiteral("Tools"), QStringLiteral("Paint")};
    if (accepted && inNewRow)
        expected << text;
    else if (accepted)
        expected[0] = text;
    QCOMPARE(l.stored(), expected);
    QCOMPARE(l.rows(), expected); // a refused change reverts the cell
}

void TestCompanyCategory::headerClickSortsAlphabetically()
{
    // The mixed case is deliberate: comparing by character code would put "Tools" before "bolts",
    // since capitals come first, while the order wanted ignores case.
    CategoryList l({QStringLiteral("Tools"), QStringLiteral("bolts"), QStringLiteral("Adhesive"), QStringLiteral("paint")});
    QCOMPARE(l.rows(), (QStringList{"Tools", "bolts", "Adhesive", "paint"})); // table order first
    l.form->DBGrid1->clickHeader(0);
    QCOMPARE(l.rows(), (QStringList{"Adhesive", "bolts", "paint", "Tools"}));
    // The click sorts by giving the data control a new query, so the query's text is checked along
    // with the rows.
    QCOMPARE(l.form->Catagory->recordSource().text(), QStringLiteral("Select * from Catagory order by CatagoryDesc"));
    QVERIFY(l.msgs.requests.isEmpty());
}

void TestCompanyCategory::addInLastRowAndDeleteUnasked()
{
    CategoryList l({QStringLiteral("Tools")});
    auto *grid = l.form->DBGrid1;
    QVERIFY(grid->isNewRow(1));
    QVERIFY(grid->editCell(1, 0, QStringLiteral("Glue")));
    QVERIFY(grid->commitNewRow());
    QCOMPARE(l.stored(), (QStringList{"Tools", "Glue"}));
    // Row 0 is Tools. With it gone Glue moves up to row 0, and row 1 is again the empty last row
    // used below.
    grid->deleteRows({0});
    QVERIFY(l.msgs.requests.isEmpty());
    QCOMPARE(l.stored(), QStringList{"Glue"});
    QCOMPARE(l.rows(), QStringList{"Glue"});

    // A row typed and not yet stored is stored when the window closes.
    QVERIFY(grid->editCell(1, 0, QStringLiteral("Wire")));
    l.form->CmdClose->click();
    QVERIFY(!l.form->isVisible());
    QCOMPARE(l.stored(), (QStringList{"Glue", "Wire"}));
}

// Opening a description's editor and closing it without typing changes
// nothing; in the empty last row it begins no category that leaving the row
// or closing the window would store empty.
void TestCompanyCategory::passingThroughCellsStoresNothing_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("then"); // "leave", "close"
    QTest::newRow("stored row") << 0 << "leave";
    QTest::newRow("empty last row, left") << 1 << "leave";
    QTest::newRow("empty last row, window closed") << 1 << "close";
}

void TestCompanyCategory::passingThroughCellsStoresNothing()
{
    QFETCH(int, row);
    QFETCH(QString, then);
    CategoryList l({QStringLiteral("Tools")});
    // The grid's editor needs keyboard focus, which a widget gets only in the active window.
    QApplication::setActiveWindow(l.form.get());
    QVERIFY(QTest::qWaitForWindowActive(l.form.get()));
    auto *grid = l.form->DBGrid1;
    QCOMPARE(passThroughCell(grid->view(), row, 0), row == 0 ? QStringLiteral("Tools") : QString());
    QVERIFY(l.form->Catagory->isEnabled()); // no new row begun
    // Goes to the other of the two rows, so the current row really changes and whatever runs on
    // leaving a row does run.
    if (then == QStringLiteral("leave"))
        grid->setCurrentCell(row == 0 ? 1 : 0, 0);
    else
        l.form->CmdClose->click();
    QVERIFY(l.msgs.requests.isEmpty());
    QCOMPARE(l.stored(), QStringList{"Tools"});
    QCOMPARE(l.fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Catagory")).toInt(), 1);
}

// Typing a description into the empty last row and pressing Down stores it
// and goes on to a fresh empty row, also in an empty list, where there is no
// other row to move to; the next description typed is a second category.
void TestCompanyCategory::downStoresTypedRow_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::newRow("empty list") << QStringList{};
    QTest::newRow("one category") << QStringList{"Tools"};
}

void TestCompanyCategory::downStoresTypedRow()
{
    QFETCH(QStringList, before);
    CategoryList l(before);
    QApplication::setActiveWindow(l.form.get());
    QVERIFY(QTest::qWaitForWindowActive(l.form.get()));
    QTableView *view = l.form->DBGrid1->view();
    view->setFocus();
    // The stored rows count from 0, so their number is the index of the empty last row: 0 in an
    // empty list, 1 after one category.
    view->setCurrentIndex(view->model()->index(int(before.size()), 0));
    // The cell is not set again for the second text. It reaches a new row only if Down has moved
    // on from the first.
    for (const QString &text : {QStringLiteral("Widgets"), QStringLiteral("Gadgets")}) {
        QTest::keyClick(view, Qt::Key_F2);
        // F2 opens the cell's editor and gives it the focus. The cast gives null when no editor
        // has opened, which ends the test here.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets the closing of the editor finish before Down goes to the view.
        QCoreApplication::processEvents();
        QTest::keyClick(view, Qt::Key_Down);
    }
    QVERIFY(l.msgs.requests.isEmpty());
    QCOMPARE(l.stored(), before + QStringList({"Widgets", "Gadgets"}));
    QVERIFY(l.form->DBGrid1->isNewRow(l.form->DBGrid1->row()));
    QVERIFY(l.form->Catagory->isEnabled()); // no row left half-added
}

void TestCompanyCategory::captionsAndLayout()
{
    CategoryList l({});
    frmCatlst &f = *l.form;
    QCOMPARE(f.objectName(), QStringLiteral("frmCatlst"));
    QCOMPARE(f.windowTitle(), QStringLiteral("Category Maintenance"));
    QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(f.Catagory->objectName(), QStringLiteral("Catagory"));
    QCOMPARE(f.Catagory->caption(), QStringLiteral("Category"));
    QVERIFY(f.Catagory->isVisible());
    QCOMPARE(f.DBGrid1->caption(), QStringLiteral("Category List"));
    QCOMPARE(f.DBGrid1->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Category Description"));
    QCOMPARE(f.DBGrid1->columnDataField(0), QStringLiteral("CatagoryDesc"));
    // A click on any column's header reads the list from an index.
    QStringList sortable;
    for (int c = 0; c < f.DBGrid1->columnCount(); ++c)
        sortable << f.DBGrid1->columnDataField(c);
    QCOMPARE(fieldsWithoutSortIndex(*l.fx.db, QStringLiteral("Catagory"), sortable), QStringList());
    QCOMPARE(f.DBGrid1->view()->columnWidth(0), qm::twips(2445));
    QCOMPARE(f.CmdClose->text(), QStringLiteral("&Close"));
    QCOMPARE(f.DBGrid1->geometry(), qm::twipsRect(1200, 120, 2895, 5055));
    QCOMPARE(f.Catagory->geometry(), qm::twipsRect(360, 5385, 2895, 300));
    QCOMPARE(f.CmdClose->geometry(), qm::twipsRect(3840, 5400, 1215, 375));
}

QTEST_MAIN(TestCompanyCategory)
#include "tst_company_category.moc"
