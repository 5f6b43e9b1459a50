// The suite by keyboard alone: Escape closes every dialog, F1 opens the help
// at the program's section, each marked letter reaches its control, and Tab
// reaches every control of every window without being caught in one.
#include "application.h"
#include "boundgrid.h"
#include "datacontrol.h"
#include "keyboard.h"
#include "suitewindows.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QSet>
#include <QTest>

namespace {

// A stand-in for the help viewer that writes down its arguments.
void writeHelpViewStandIn(const QString &dir)
{
    const QString path = QDir(dir).filePath(QStringLiteral("helpview"));
    QFile f(path);
    // A failed QVERIFY marks the test as failed but returns from this helper only; the calling
    // test carries on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The script writes one argument to a line, into a file beside itself. It fills a ".part" file
    // first and renames it when complete, so a test that waits for "helpview-args" to appear can't
    // read it half written.
    f.write("#!/bin/sh\n"
            "here=\"$(dirname \"$0\")\"\n"
            "{ for a in \"$@\"; do echo \"$a\"; done; } > \"$here/helpview-args.part\"\n"
            "mv \"$here/helpview-args.part\" \"$here/helpview-args\"\n");
    // Closing flushes the script to disk before it can be started; a file still open for writing
    // may be refused for execution.
    f.close();
    // A newly written file is not executable, and without that right the program under test could
    // not start it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A file that can't be opened gives an empty list. Empty parts are dropped, so "a\nb\n" yields two
// lines and not a third empty one; an empty argument would be dropped too.
QStringList linesOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Finds the letter behind the first single ampersand. A doubled one is a literal character and is
// skipped as a pair, so "Fish && &Chips" gives "c". The loop ends one short of the last character,
// so an ampersand at the very end marks nothing, and a caption without a marker gives a null
// QChar. Lower case makes "&P" and "&p" count as the same key.
QChar mnemonicOf(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&')
            continue;
        if (caption.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return caption.at(i + 1).toLower();
    }
    return {};
}

// Qt reports a focus widget only while one of its windows is active, so the tests call this before
// they send keys. The result is false if the window does not become active in time.
bool activate(QWidget *w)
{
    w->activateWindow();
    w->raise();
    return QTest::qWaitForWindowActive(w);
}

// Keys are sent straight to a widget, so the target has to belong to the window under test. If the
// focus is nowhere or in another window, the window itself gets the key.
QWidget *keyTarget(QWidget *window)
{
    QWidget *f = QApplication::focusWidget();
    return f && f->window() == window ? f : window;
}

} // namespace

class TestDesktopKeyboard : public QObject {
    Q_OBJECT

    std::unique_ptr<qmtest::SuiteWindows> m_suite;

private Q_SLOTS:
    void initTestCase()
    {
        qm::initApplication(*qApp);
        m_suite = std::make_unique<qmtest::SuiteWindows>();
    }
    void cleanupTestCase() { m_suite.reset(); }

    void escapeClosesEveryDialog_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *w : {"purchase order header", "purchase order lines", "sales order header", "sales order lines",
                              "purchase order search", "inventory item", "inventory search", "customer search", "company",
                              "printer options", "print to file settings", "first start offer"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void escapeClosesEveryDialog()
    {
        QFETCH(QString, window);
        qmtest::Scene s = m_suite->open(window);
        QVERIFY(s.window);
        QVERIFY(activate(s.window));
        QTest::keyClick(keyTarget(s.window), Qt::Key_Escape);
        // Closing may delete the dialog, after which s.window reads as null; that is tested first
        // so that isVisible() is not called on a window that is gone.
        QVERIFY(!s.window || !s.window->isVisible());
    }

    // A program's main window that is no dialog stays: Escape is no way out
    // of a program.
    void escapeLeavesMainWindowsOpen_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *w : {"main menu", "print buysheet", "purge", "purchase order list"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void escapeLeavesMainWindowsOpen()
    {
        QFETCH(QString, window);
        qmtest::Scene s = m_suite->open(window);
        QVERIFY(activate(s.window));
        QTest::keyClick(keyTarget(s.window), Qt::Key_Escape);
        QVERIFY(s.window->isVisible());
    }

    void f1StartsHelpAtProgramSection_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *w : {"main menu", "purchase order header", "inventory list", "print price", "printer options", "purge"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void f1StartsHelpAtProgramSection()
    {
        QFETCH(QString, window);
        const QDir here(m_suite->folder());
        writeHelpViewStandIn(here.path());
        // The file from the previous row has to go, or the wait below would end at once and
        // compare old arguments.
        QFile::remove(here.filePath(QStringLiteral("helpview-args")));
        qmtest::Scene s = m_suite->open(window);
        QVERIFY(activate(s.window));
        QTest::keyClick(keyTarget(s.window), Qt::Key_F1);
        // The viewer runs as a process of its own and finishes at some later moment, so the test
        // keeps looking for its file for up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(here.filePath(QStringLiteral("helpview-args"))), 5000);
        // The program's section is named by its file name: this test's own here.
        QCOMPARE(linesOf(here.filePath(QStringLiteral("helpview-args"))),
                 QStringList({here.filePath(QStringLiteral("orders.hlp")),
                              QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()}));
    }

    // Within each window a letter is marked once, and Alt with it reaches
    // the control: a label's box takes the focus, a button is pressed.
    void mnemonicsReachTheirControls_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *w : {"print buysheet", "print buyrollup", "print invent", "printer options", "print to file settings",
                              "purge", "inventory update", "report window"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void mnemonicsReachTheirControls()
    {
        QFETCH(QString, window);
        qmtest::Scene s = m_suite->open(window);
        QVERIFY(activate(s.window));
        // Pairs a marked letter with the widget it should reach; the caption is kept only to name
        // the culprit in a failure.
        struct Target {
            QChar letter;
            QWidget *control;
            QString caption;
        };
        // Labels count only if they have a buddy, as a mark in a label acts on that widget.
        // Buttons count if they are visible, can take the focus and show at least one letter, so a
        // button with only dots or an arrow needs no mark.
        QList<Target> targets;
        for (QLabel *l : s.window->findChildren<QLabel *>())
            if (l->window() == s.window && l->buddy())
                targets.append({mnemonicOf(l->text()), l->buddy(), l->text()});
        for (QAbstractButton *b : s.window->findChildren<QAbstractButton *>())
            if (b->window() == s.window && b->isVisible() && b->focusPolicy() != Qt::NoFocus
                && std::any_of(b->text().cbegin(), b->text().cend(), [](QChar c) { return c.isLetter(); }))
                targets.append({mnemonicOf(b->text()), b, b->text()});
        // With no targets the loops below would pass without having tested anything.
        QVERIFY(!targets.isEmpty());
        // Letters are checked for being unique before a key is pressed. With "&Print" and
        // "&Preview" in one window both give "p", the second one fails here, and Qt would treat
        // the key as ambiguous.
        QSet<QChar> used;
        for (const Target &t : targets) {
            QVERIFY2(!t.letter.isNull(), qPrintable(QStringLiteral("no letter: ") + t.caption));
            QVERIFY2(!used.contains(t.letter), qPrintable(QStringLiteral("letter used twice: ") + t.caption));
            used.insert(t.letter);
        }
        for (const Target &t : targets) {
            // A disabled control can't answer its key, but its letter has been checked above,
            // since it may be enabled later beside the others.
            if (!t.control->isEnabled())
                continue;
            QTest::keyClick(keyTarget(s.window), t.letter.toLatin1(), Qt::AltModifier);
            auto *button = qobject_cast<QAbstractButton *>(t.control);
            // A button's press shows at once; its click follows on a timer
            // that the test does not let run.
            if (button)
                QVERIFY2(button->isDown() || button->hasFocus(), qPrintable(t.caption));
            else
                QVERIFY2(t.control->hasFocus(), qPrintable(t.caption));
            // The button is let up again so that the next letter starts from a released one.
            if (button)
                button->setDown(false);
        }
    }

    // Tab (Ctrl+Tab out of a grid, where Tab moves between cells) reaches
    // every control of the window and comes back round.
    void tabReachesEveryControl_data()
    {
        QTest::addColumn<QString>("window");
        for (const QString &n : m_suite->names())
            QTest::newRow(qPrintable(n)) << n;
    }
    void tabReachesEveryControl()
    {
        QFETCH(QString, window);
        qmtest::Scene s = m_suite->open(window);
        QVERIFY(activate(s.window));
        QList<QWidget *> expected;
        // Lists what Tab ought to reach: visible, enabled widgets of this window that accept focus
        // by Tab. Widgets that pass their focus to a proxy are left out, as are the inner parts of
        // item views and scroll areas, because the focus lands on their owner instead.
        for (QWidget *w : s.window->findChildren<QWidget *>())
            if (w->window() == s.window && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
                && !w->focusProxy() && !qobject_cast<QAbstractItemView *>(w->parentWidget())
                && w->objectName() != QStringLiteral("qt_scrollarea_viewport")) {
                // Of a group of exclusive choices Tab reaches the one chosen;
                // the arrow keys move between them.
                if (auto *radio = qobject_cast<QRadioButton *>(w); radio && radio->autoExclusive() && !radio->isChecked())
                    continue;
                expected << w;
            }
        // A window without such a control may have no focus widget at all, and the loop below
        // would report that as a lost focus.
        if (expected.isEmpty())
            QSKIP("nothing to reach by Tab");
        QSet<QWidget *> visited;
        // Three rounds and a little more: with 4 expected controls Tab is pressed 15 times. The
        // margin allows for stops that are not in the list, and the fixed bound ends the loop even
        // if one control holds on to the focus; the others then turn up as missed.
        for (int i = 0; i < 3 * expected.size() + 3; ++i) {
            QWidget *f = QApplication::focusWidget();
            // The holder of the focus is noted before each press, so the control that has it at
            // the start counts as visited too.
            QVERIFY2(f && f->window() == s.window, "the focus left the window");
            visited.insert(f);
            // In a grid plain Tab would only step through the cells and use up the presses.
            const bool inGrid = qobject_cast<QAbstractItemView *>(f) != nullptr;
            QTest::keyClick(f, Qt::Key_Tab, inGrid ? Qt::ControlModifier : Qt::NoModifier);
        }
        QStringList missed;
        for (QWidget *w : expected)
            if (!visited.contains(w))
                missed << w->objectName() + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className()) + u')';
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));
    }

    // The record arrows take no focus; their keys move between the records
    // from wherever the focus is, and not while a new record is typed.
    void recordKeysMoveBetweenRecords_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("order header") << "purchase order header";
        QTest::newRow("inventory item") << "inventory item";
    }
    void recordKeysMoveBetweenRecords()
    {
        QFETCH(QString, window);
        qmtest::Scene s = m_suite->open(window);
        QVERIFY(activate(s.window));
        // A window may hold hidden data controls as well; only a visible one is taken, and the
        // last of them if there are several.
        qm::DataControl *data = nullptr;
        for (qm::DataControl *d : s.window->findChildren<qm::DataControl *>())
            if (d->isVisible())
                data = d;
        QVERIFY(data);
        const int count = data->recordset().recordCount();
        // Three records are the least that tell the keys apart. With 3 the captions run 1, 2, 3,
        // 2; with only 2 the step forward would already stand on the last record and the jump to
        // the end would prove nothing.
        QVERIFY(count >= 3);
        // The target is looked up again for each press, since moving to another record may shift
        // the focus.
        auto press = [&](int key, Qt::KeyboardModifiers mods) { QTest::keyClick(keyTarget(s.window), Qt::Key(key), mods); };
        // The jump to the first record comes first, so the counting does not depend on where the
        // window opened.
        press(Qt::Key_PageUp, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(data->caption(), QStringLiteral("Record: 1"));
        press(Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(data->caption(), QStringLiteral("Record: 2"));
        press(Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(data->caption(), QStringLiteral("Record: %1").arg(count));
        press(Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(data->caption(), QStringLiteral("Record: %1").arg(count - 1));
        // While adding, the arrows are off, and so are their keys.
        auto *add = s.window->findChild<QPushButton *>(QStringLiteral("cmdAdd"));
        // The click begins a new record, which switches the data control off.
        add->click();
        QVERIFY(!data->isEnabled());
        press(Qt::Key_PageUp, Qt::ControlModifier | Qt::ShiftModifier);
        // The key must leave the new record in progress; a move to another record would have ended
        // the adding.
        QVERIFY(data->recordset().editMode() == qm::Recordset::EditAdd);
        // The same button now cancels, so the half-typed record is given up before the window
        // goes.
        add->click(); // Cancel
    }

    // Tab moves between the cells of the lines grid; Ctrl+Tab leaves it.
    void ctrlTabLeavesTheLinesGrid()
    {
        qmtest::Scene s = m_suite->open(QStringLiteral("purchase order header"));
        QVERIFY(activate(s.window));
        auto *grid = s.window->findChild<qm::BoundGrid *>(QStringLiteral("DBGrid1"));
        // Moving from cell to cell needs at least one row; the model is asked only once the grid
        // is known to exist.
        QVERIFY(grid && grid->model()->rowCount() > 0);
        grid->view()->setFocus();
        // Starting in the first cell gives Tab a known way to go: from column 0 to column 1, with
        // the focus still in the view.
        grid->setCurrentCell(0, 0);
        QTest::keyClick(grid->view(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), grid->view());
        QCOMPARE(grid->col(), 1);
        QTest::keyClick(grid->view(), Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(QApplication::focusWidget() != grid->view());
        // Leaving the grid must not mean leaving the window, so the new holder of the focus is
        // checked for its window as well.
        QCOMPARE(QApplication::focusWidget()->window(), s.window.data());
        // The step before took the focus away, so it is put back to try the other direction, which
        // must end on the button that comes before the grid in the tab order.
        grid->view()->setFocus();
        QTest::keyClick(grid->view(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("CmdItemsOrdered"));
    }
};

// Focus and key handling need real widgets, so this runs under a full QApplication.
QTEST_MAIN(TestDesktopKeyboard)
#include "tst_desktop_keyboard.moc"
