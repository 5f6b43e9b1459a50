// What a screen reader is offered in every window of the suite: each
// interactive control with a name, combos named by their labels rather than
// their values, and the hidden helper boxes left out. New windows join the
// walk through the list of the suite's windows.
#include "accessibility.h"
#include "application.h"
#include "suitewindows.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// These are the roles a user can act on and which therefore need a name. Labels, panes, separators
// and the like fall to the default and are passed over; a role added here puts its controls under
// the name check in every window walked.
bool isInteractive(QAccessible::Role r)
{
    switch (r) {
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Slider:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
        return true;
    default:
        return false;
    }
}

// Builds one step of the path shown in a failure, for instance "QLineEdit Text1 (role 42)". An
// interface need not have a QObject behind it, so a missing one is written as "-" with no object
// name.
QString describe(QAccessibleInterface *i)
{
    QObject *o = i->object();
    return QStringLiteral("%1 %2 (role %3)")
        .arg(o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("-"), o ? o->objectName() : QString(),
             QString::number(int(i->role())));
}

// Every interface under `root`, depth first. The cells of grids and lists are
// their own matter and are not walked.
void walk(QAccessibleInterface *root, const std::function<void(QAccessibleInterface *, const QString &)> &visit,
          const QString &path = {})
{
    // A widget may have no interface and a child index may yield none, so null ends this branch
    // quietly and the callers need no check of their own.
    if (!root)
        return;
    // The path grows by one step per level, so a nameless control can be found from the message
    // even if its own object name is empty.
    const QString here = path + QStringLiteral(" / ") + describe(root);
    visit(root, here);
    const QAccessible::Role r = root->role();
    // The grid or list has been visited by now, so its own name is still checked; only what lies
    // below it is skipped.
    if (r == QAccessible::Table || r == QAccessible::List || r == QAccessible::Tree)
        return;
    for (int c = 0; c < root->childCount(); ++c)
        walk(root->child(c), visit, here);
}

// Problems of one window: interactive controls without a name, names that
// still carry the mnemonic marker or the colon.
QStringList problemsOf(QWidget *window)
{
    QStringList problems;
    // The lambda collects into the list above by reference, which lets the window and its menus
    // share one result.
    auto check = [&](QAccessibleInterface *i, const QString &path) {
        if (!isInteractive(i->role()))
            return;
        const QString name = i->text(QAccessible::Name);
        // The two complaints exclude each other, so a control adds at most one line. A name made
        // of blanks counts as none, since a screen reader would say nothing for it.
        if (name.trimmed().isEmpty())
            problems << QStringLiteral("no name: ") + path;
        else if (name.endsWith(u':') || name.contains(QRegularExpression(QStringLiteral("&(?!&)"))))
            problems << QStringLiteral("caption marks in name \"%1\": %2").arg(name, path);
    };
    walk(QAccessible::queryAccessibleInterface(window), check);
    // The menus open as windows of their own.
    for (QMenu *m : window->findChildren<QMenu *>())
        walk(QAccessible::queryAccessibleInterface(m), check);
    return problems;
}

// Gathers the objects a screen reader can come to from this window. As the walk stops at grids and
// lists, what lies inside them is not in the set, and its absence proves nothing about it.
QSet<QObject *> objectsOf(QWidget *window)
{
    QSet<QObject *> out;
    walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface *i, const QString &) { out << i->object(); });
    return out;
}

} // namespace

// The tests share one set of suite windows, made before the first test and dropped after the last.
// Each row opens its window by name from that set and looks at it through Qt's accessibility
// interfaces, as a screen reader would.
class TestDesktopAccessibility : public QObject {
    Q_OBJECT

    std::unique_ptr<qmtest::SuiteWindows> m_suite;

    // Qt Test calls data functions after initTestCase, so m_suite exists by the time the names are
    // asked for.
    void windowNames()
    {
        QTest::addColumn<QString>("window");
        for (const QString &n : m_suite->names())
            QTest::newRow(qPrintable(n)) << n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The application is set up first, so that windows opened from the suite find it in its
        // final state.
        qm::initApplication(*qApp);
        m_suite = std::make_unique<qmtest::SuiteWindows>();
    }
    // The suite is released while the application object still exists, which widgets need when
    // they are destroyed.
    void cleanupTestCase() { m_suite.reset(); }

    void everyControlOfEveryWindowHasAName_data() { windowNames(); }
    void everyControlOfEveryWindowHasAName()
    {
        QFETCH(QString, window);
        qmtest::Scene s = m_suite->open(window);
        QVERIFY2(s.window, "the window did not open");
        // The window's own problems come first; those of other visible windows are added behind.
        // Popups and tool tips are passed over, and so is the window itself, which would otherwise
        // be reported twice.
        QStringList problems = problemsOf(s.window);
        // Whatever else the window opened on the way is walked too.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != s.window && w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
                problems << problemsOf(w);
        // Problems are gathered and shown together, one to a line, so a single run lists what is
        // wrong with this window instead of stopping at the first control.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // The label's caption is the name; the value stays the value.
    void combosAreNamedByTheirLabels_data()
    {
        // The "combo" column holds an object name, which is matched exactly, and "name" holds the
        // label's caption without its marks. The same object name returns in several windows, so a
        // row is only clear together with its window.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("name");
        QTest::newRow("order type") << "purchase order header"
                                    << "Combo1"
                                    << "Type";
        QTest::newRow("vendor") << "purchase order header"
                                << "DBCombo1"
                                << "Purchased From";
        QTest::newRow("customer") << "sales order header"
                                  << "DBCombo1"
                                  << "Sold To";
        QTest::newRow("ship to") << "sales order header"
                                 << "DBCombo2"
                                 << "Ship To";
        QTest::newRow("line description") << "purchase order lines"
                                          << "DBCombo1"
                                          << "Description";
        QTest::newRow("item vendor") << "inventory item"
                                     << "DBCombo1"
                                     << "Vendor";
        QTest::newRow("item category") << "inventory item"
                                       << "DBCombo2"
                                       << "Category";
        QTest::newRow("destination") << "print buysheet"
                                     << "OutputList"
                                     << "Print Destination";
        QTest::newRow("output type") << "print to file settings"
                                     << "OutputFileType"
                                     << "Select the output type";
        QTest::newRow("zoom") << "report window"
                              << "cboZoom"
                              << "Zoom";
    }
    void combosAreNamedByTheirLabels()
    {
        QFETCH(QString, window);
        QFETCH(QString, combo);
        QFETCH(QString, name);
        qmtest::Scene s = m_suite->open(window);
        QVERIFY(s.window);
        // Both the type and the object name have to match; a combo renamed or replaced by another
        // kind of widget gives null and fails the next line.
        auto *c = s.window->findChild<QComboBox *>(combo);
        QVERIFY(c);
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(c);
        QVERIFY(i);
        QCOMPARE(i->role(), QAccessible::ComboBox);
        // The name is checked once before the value is touched and again afterwards, so a name
        // that merely happens to equal the first value is found out.
        QCOMPARE(i->text(QAccessible::Name), name);
        // A value chosen or typed changes the value, never the name.
        if (c->count() > 0)
            c->setCurrentIndex(c->count() - 1);
        // Typing comes after choosing, so an editable combo ends with "typed text" as its value
        // and a fixed one with its last entry. currentText() gives the right one in both cases for
        // the comparison below.
        if (c->isEditable())
            c->setEditText(QStringLiteral("typed text"));
        QCOMPARE(i->text(QAccessible::Name), name);
        QCOMPARE(i->text(QAccessible::Value), c->currentText());
        // The typing part of an editable combo is named alike.
        if (c->isEditable()) {
            QAccessibleInterface *edit = QAccessible::queryAccessibleInterface(c->lineEdit());
            QCOMPARE(edit->text(QAccessible::Name), name);
            // In Qt's interface for combos the drop-down list is child 0 and the line edit child
            // 1. The edit must keep that place, or a screen reader could not tie it to its combo.
            QCOMPARE(i->indexOfChild(edit), 1);
        }
    }

    // Boxes named for what they show, where no label stands beside them.
    void unlabelledBoxesAreNamedForWhatTheyShow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("name");
        QTest::newRow("menu status line") << "main menu"
                                          << "TxtMessage"
                                          << "Status";
        QTest::newRow("restock progress") << "inventory update"
                                          << "frmText1"
                                          << "Progress";
        QTest::newRow("purge progress") << "purge"
                                        << "frmText1"
                                        << "Progress";
        QTest::newRow("cut-off date") << "purge"
                                      << "Text1"
                                      << "Cut-Off Date";
        QTest::newRow("range from") << "print buyrollup"
                                    << "RangeStart"
                                    << "From";
        QTest::newRow("range to") << "print bidsheet"
                                  << "RangeEnd"
                                  << "To";
        // The whole prompt serves as the name here, as no shorter caption is expected.
        QTest::newRow("copies") << "printer options"
                                << "Num_Copies"
                                << "Please enter the number of copies you wish to print";
        // Names are compared character by character, so the doubled blank before the bracket is
        // part of what is expected.
        QTest::newRow("output file") << "print to file settings"
                                     << "OutputFileName"
                                     << "Enter output file name  ( including path )";
        // The brackets and the number belong to the object name; nothing is indexed here.
        QTest::newRow("order number") << "purchase order header"
                                      << "txtfields(0)"
                                      << "Order No";
        QTest::newRow("order total") << "sales order header"
                                     << "txtGrandtotal"
                                     << "Order Total";
    }
    void unlabelledBoxesAreNamedForWhatTheyShow()
    {
        QFETCH(QString, window);
        QFETCH(QString, box);
        QFETCH(QString, name);
        qmtest::Scene s = m_suite->open(window);
        QVERIFY(s.window);
        auto *w = s.window->findChild<QLineEdit *>(box);
        QVERIFY(w);
        QCOMPARE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name), name);
    }

    // Grids are named by their caption, or by their window without one.
    void gridsAreNamedByTheirCaption_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::newRow("lines grid") << "purchase order header"
                                    << "Items Ordered";
        QTest::newRow("categories") << "categories"
                                    << "Category List";
        QTest::newRow("inventory") << "inventory list"
                                   << "Inventory List";
    }
    void gridsAreNamedByTheirCaption()
    {
        QFETCH(QString, window);
        QFETCH(QString, name);
        qmtest::Scene s = m_suite->open(window);
        auto *grid = s.window->findChild<qm::BoundGrid *>(QStringLiteral("DBGrid1"));
        QVERIFY(grid);
        // BoundGrid wraps the actual table view, and it is the view that a screen reader meets, so
        // the interface is asked of the view and not of the grid.
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(grid->view());
        // The role matters to the walk above as well: it stops at a Table, so a grid with another
        // role would have its cells examined one by one.
        QCOMPARE(i->role(), QAccessible::Table);
        QCOMPARE(i->text(QAccessible::Name), name);
    }

    // The code boxes behind the party combos hold a value for the form only.
    void hiddenCodeBoxesAreLeftOut_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::newRow("vendor code") << "purchase order header"
                                     << "VendorCode";
        QTest::newRow("purchase ship-to code") << "purchase order header"
                                               << "Shiptocode";
        QTest::newRow("customer code") << "sales order header"
                                       << "Customercode";
        QTest::newRow("sales ship-to code") << "sales order header"
                                            << "Shiptocode";
    }
    void hiddenCodeBoxesAreLeftOut()
    {
        QFETCH(QString, window);
        QFETCH(QString, box);
        qmtest::Scene s = m_suite->open(window);
        auto *w = s.window->findChild<QLineEdit *>(box);
        // The box has to exist before its absence from the walk can mean anything; without this
        // check a removed box would pass as one left out.
        QVERIFY2(w, "the form keeps its code box");
        QVERIFY(!w->isVisible());
        // Being invisible and being left out of the accessible tree are tested apart, since the
        // first does not by itself prove the second.
        QVERIFY(!objectsOf(s.window).contains(w));
        // The form still fills it: the current order's party has its code.
        QVERIFY(!w->text().isEmpty());
    }

    void captionsBecomeNames_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("name");
        // Each row takes a caption as written in a window and gives the name expected from it, so
        // the rules can be read here without opening a window.
        QTest::newRow("colon") << "Order No:"
                               << "Order No";
        QTest::newRow("mnemonic and colon") << "&Cut-Off Date:"
                                            << "Cut-Off Date";
        // The blank before the colon goes with it, so the name does not end in a space.
        QTest::newRow("spaced colon") << "Select the output &type :"
                                      << "Select the output type";
        // A doubled ampersand stands for a real one and shrinks to a single character, while the
        // lone one before the C is only a marker and vanishes: "Fish && &Chips:" becomes "Fish &
        // Chips".
        QTest::newRow("doubled ampersand") << "Fish && &Chips:"
                                           << "Fish & Chips";
        // Only the closing colon goes; the brackets before it stay.
        QTest::newRow("colon inside kept") << "Taxable (T):"
                                           << "Taxable (T)";
        QTest::newRow("plain") << "Ship Via"
                               << "Ship Via";
    }
    void captionsBecomeNames()
    {
        QFETCH(QString, caption);
        QFETCH(QString, name);
        QCOMPARE(qm::a11y::nameFromCaption(caption), name);
    }
};

// Widgets are opened here, so the test runs under a full QApplication.
QTEST_MAIN(TestDesktopAccessibility)
#include "tst_desktop_accessibility.moc"
