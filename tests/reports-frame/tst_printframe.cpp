// The print frame of the print programs: the destination list, the copies and
// print-to-file dialogs, and what a print run sets on the report control.
#include "copiesdialog.h"
#include "fixture.h"
#include "messagebox.h"
#include "printdialog.h"
#include "printprogram.h"
#include "printtofiledialog.h"
#include "reportcontrol.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

using qm::print::PrintDialog;
using qm::report::ReportControl;

namespace {

// Marker text that no run here is expected to produce. A string property that still equals it
// after Print_Report was not assigned by the run, which an empty start value could not show.
const QString Untouched = QStringLiteral("untouched");
// The numeric counterpart of the marker. The runs tested here hand over destinations 0 to 2, file
// types 0 to 6 and copy counts of 0 or more, so a negative number cannot be mistaken for a result.
constexpr int UntouchedNumber = -777;

// The file type a run set, as its code ("4"), or "none".
QString codeOf(const std::optional<qm::report::FileType> &t) { return t ? QString::number(int(*t)) : QStringLiteral("none"); }

// Marks every property so a test can tell what a run set and what it left.
void markUntouched(ReportControl *r)
{
    // Set here and compared in verifyAllUntouched(), property by property. A property added to one
    // of the two functions has to be added to the other, or a refused run could change it
    // unnoticed.
    r->CopiesToPrinter = UntouchedNumber;
    r->PrintFileName = Untouched;
    // The cast stores a number that is none of the expected codes, and codeOf() reads it back as
    // "-777". Leaving the optional empty would give "none" instead, which could not be told from a
    // run that cleared it.
    r->PrintFileType = qm::report::FileType(UntouchedNumber);
    r->Destination = UntouchedNumber;
    r->SelectionFormula = Untouched;
    r->DataFiles = QStringList{Untouched};
    r->ReportFileName = Untouched;
    // The error text is marked too, so that verifyEngineFailureShown() can tell a message written
    // by the current run from one that was there before.
    r->LastErrorString = Untouched;
}

// For runs that must stop before they reach the report control. By default a failing QCOMPARE
// returns from this helper only: the test is recorded as failed, but its caller carries on with
// the next statement.
void verifyAllUntouched(const ReportControl *r)
{
    QCOMPARE(r->CopiesToPrinter, UntouchedNumber);
    QCOMPARE(r->PrintFileName, Untouched);
    QCOMPARE(codeOf(r->PrintFileType), QString::number(UntouchedNumber));
    QCOMPARE(r->Destination, UntouchedNumber);
    QCOMPARE(r->SelectionFormula, Untouched);
    QCOMPARE(r->DataFiles, QStringList{Untouched});
    QCOMPARE(r->ReportFileName, Untouched);
    QCOMPARE(r->LastErrorString, Untouched);
}

// Searches all descendants of w for an object with both this name and this type. A miss ends the
// whole test program through qFatal(), so callers use the result without a null check. A control
// that has the right name but another class counts as a miss too.
template <class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Lets data rows list control names and entries as plain literals; the result keeps their order,
// which the entry list and tab order comparisons depend on.
QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *s : list)
        out << QString::fromUtf8(s);
    return out;
}

// Objects released with deleteLater() normally wait for the event loop. Delivering those events
// here lets a test check at once that a QPointer to a closed dialog has become null.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

// Drives the real print window through its controls and reads the outcome from three places: the
// properties of Report1, the shared values() of the window, and the message boxes caught in
// m_messages. A typical test calls open(), chooses a destination, fills in a dialog or the range
// boxes, and clicks Print_Report. Because open() marks the report control first, a property still
// holding its marker was left alone by the run. The templates do not exist in the test folder, so
// a run that gets as far as the engine ends in exactly one error box, and that is the expected
// result.
class PrintFrameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<qmtest::Fixture> m_fx;
    // Declared after m_fx so that it is also destroyed before it: it was built on the path of the
    // fixture's folder. cleanup() resets the two in the same order.
    std::unique_ptr<qmtest::InDir> m_cwd;
    // Filled by the answerer that init() installs. Several checks demand exactly one entry, so a
    // test that causes a second message has to clear the list in between.
    QList<qm::MessageRequest> m_messages;

    // Returns a shown window whose report control is already marked; the caller owns it, and it
    // closes when the test function ends. An unknown program name ends the test program, since
    // none of the later steps would make sense.
    std::unique_ptr<PrintDialog> open(const QString &name)
    {
        const qm::print::PrintProgram *p = qm::print::findPrintProgram(name);
        if (!p)
            qFatal("no print program %s", qPrintable(name));
        auto d = std::make_unique<PrintDialog>(*p);
        d->show();
        // Marking comes after construction and show(), so whatever those steps put on the control
        // is overwritten and only the effect of a print run remains visible.
        markUntouched(report(*d));
        return d;
    }
    static ReportControl *report(PrintDialog &d) { return child<ReportControl>(&d, "Report1"); }
    static QComboBox *outputList(PrintDialog &d) { return child<QComboBox>(&d, "OutputList"); }
    // The user picks an entry from the list.
    static void choose(PrintDialog &d, const QString &entry)
    {
        QComboBox *list = outputList(d);
        const int i = list->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A failure here leaves choose() but not the calling test, so a misspelled entry is
        // reported first and then usually followed by further failures.
        QVERIFY(i >= 0);
        // Changing the index from code does not make QComboBox emit activated(), which is reserved
        // for user action.
        list->setCurrentIndex(i);
        // Emitted by hand to stand for the user's pick. It also goes out when the entry is already
        // current, which the tests need when they choose "Printer" or "File" twice in a row to
        // bring a dialog back; a change of index would not occur then.
        Q_EMIT list->activated(i);
    }
    // The user types into the list's text.
    static void typeDestination(PrintDialog &d, const QString &text)
    {
        QLineEdit *edit = outputList(d)->lineEdit();
        // Removes the current entry's text, so that the typed keys form the whole destination.
        // With an empty text argument the box is left blank and only Return is pressed.
        edit->clear();
        QTest::keyClicks(edit, text);
        // Return matters here: a plain editable QComboBox answers it by selecting an entry that
        // matches the text and emitting activated(). The tests that expect no dialog therefore
        // cover this path as well.
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // click() goes through the button's clicked() signal, and the run has finished, message box
    // included, when the call returns, because the answerer replies without waiting for a user.
    static void printReport(PrintDialog &d) { child<QPushButton>(&d, "Print_Report")->click(); }
    // Needs the copies dialog to be loaded, so choose() with "Printer" has to come first. Whether
    // the text was accepted shows afterwards: the dialog is hidden on success and stays visible on
    // refusal.
    static void acceptCopies(PrintDialog &d, const QString &text)
    {
        child<QLineEdit>(d.copiesDialog(), "Num_Copies")->setText(text);
        child<QPushButton>(d.copiesDialog(), "cmdAccept")->click();
    }
    static void acceptFileSettings(PrintDialog &d, const QString &type, const QString &path)
    {
        QWidget *dlg = d.printToFileDialog();
        // Sets the text instead of selecting an index, so that rows can also pass a type that is
        // not in the list, such as "Excel" or "comma separated".
        child<QComboBox>(dlg, "OutputFileType")->setEditText(type);
        child<QLineEdit>(dlg, "OutputFileName")->setText(path);
        child<QPushButton>(dlg, "cmdAcceptSettings")->click();
    }
    // The run reached the engine, which failed on the missing template: its
    // text is shown in a plain OK box.
    void verifyEngineFailureShown(PrintDialog &d)
    {
        // Exactly one message for the run: nothing complained earlier, and the failure was not
        // reported twice. Messages from earlier steps must have been cleared.
        QCOMPARE(m_messages.size(), 1);
        const qm::MessageRequest &m = m_messages.first();
        QVERIFY(!report(d)->LastErrorString.isEmpty());
        // Together with the check for a non-empty text this proves that the current run wrote the
        // error, since open() or the test had put the marker there.
        QVERIFY(report(d)->LastErrorString != Untouched);
        QCOMPARE(m.text, report(d)->LastErrorString);
        QCOMPARE(m.title, QStringLiteral("Quillmark"));
        QCOMPARE(m.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(m.icon, QMessageBox::NoIcon);
        // The failure must not close the print window.
        QVERIFY(d.isVisible());
    }
    // Expected prefix of the data file and template paths. It would yield "//" in the root folder,
    // so rootFolderGetsNoSecondSeparator() spells out its paths instead.
    static QString currentFolder() { return QDir::currentPath() + QLatin1Char('/'); }

private Q_SLOTS:
    // Qt Test takes the rows made here as global data: each test function runs once per row,
    // multiplied by the rows of its own _data function.
    void initTestCase_data() { qmtest::bothEngines(); }
    void init()
    {
        // Runs before each test row, ahead of the fixture and the window, so that both are created
        // with the engine of the current global row in place.
        qmtest::takeEngineOfRow();
        m_fx = std::make_unique<qmtest::Fixture>();
        // Needs the fixture's folder, so it follows m_fx. The tests read the current folder to
        // work out which paths a run should hand over.
        m_cwd = std::make_unique<qmtest::InDir>(m_fx->dir.path());
        m_messages.clear();
        // Replaces the real message box: the request is recorded and answered with Ok at once, so
        // no test blocks on a box that nobody closes.
        qm::setMessageAnswerer([this](const qm::MessageRequest &r) {
            m_messages.append(r);
            return QMessageBox::Ok;
        });
    }
    void cleanup()
    {
        // The installed lambda holds a pointer to this object and appends to m_messages, so it is
        // taken out before the rest is torn down.
        qm::setMessageAnswerer({});
        m_cwd.reset();
        m_fx.reset();
        // The test's window is already gone here, being a local of the test function. Delivering
        // the pending deletes keeps its leftovers out of the next row.
        flushDeletes();
    }

    // Accept Number of Copies rounds halves to even; without Accept the
    // count is still 0, whatever the box shows.
    void copiesToPrinter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("copies");
        // The box shows 5, but cmdAccept is not clicked, so the run passes the initial count of 0.
        QTest::newRow("never accepted") << QStringLiteral("5") << false << 0;
        // This row and the next belong together. Rounding halves up would give 3 and 4, and
        // cutting off the fraction would give 2 and 3; only rounding to the even neighbour gives 2
        // and 4.
        QTest::newRow("2.5") << QStringLiteral("2.5") << true << 2;
        QTest::newRow("3.5") << QStringLiteral("3.5") << true << 4;
        QTest::newRow("spaces around") << QStringLiteral("  7 ") << true << 7;
        // The upper limit of a qint16, the type in which the accepted count is compared elsewhere;
        // 40000 is refused in copiesRefused().
        QTest::newRow("largest") << QStringLiteral("32767") << true << 32767;
    }
    void copiesToPrinter()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(int, copies);
        auto d = open(QStringLiteral("buysheet"));
        choose(*d, QStringLiteral("Printer"));
        QVERIFY(d->copiesDialog() && d->copiesDialog()->isVisible());
        if (accepted) {
            acceptCopies(*d, typed);
            QVERIFY(!d->copiesDialog()->isVisible());
        } else {
            // The dialog stays open with its text unaccepted, and the run must go ahead all the
            // same. This works because the dialog is not modal.
            child<QLineEdit>(d->copiesDialog(), "Num_Copies")->setText(typed);
        }
        QVERIFY(m_messages.isEmpty());
        printReport(*d);
        ReportControl *r = report(*d);
        QCOMPARE(r->CopiesToPrinter, copies);
        // Destination codes as the tests expect them: 0 for Window, 1 for Printer, 2 for File.
        QCOMPARE(r->Destination, 1);
        // A printer run must leave both file properties alone, so they still carry their markers.
        QCOMPARE(r->PrintFileName, Untouched);
        QCOMPARE(codeOf(r->PrintFileType), QString::number(UntouchedNumber));
        verifyEngineFailureShown(*d);
    }

    void copiesRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << QStringLiteral("abc");
        QTest::newRow("empty") << QString();
        QTest::newRow("above 16 bits") << QStringLiteral("40000");
        QTest::newRow("below 16 bits") << QStringLiteral("-40000");
        // A leading number is not enough, the whole text has to be one. The count stays 3 in
        // either case, so for this row the message and the dialog that stays up are what prove the
        // refusal.
        QTest::newRow("number and word") << QStringLiteral("3 copies");
    }
    void copiesRefused()
    {
        QFETCH(QString, typed);
        auto d = open(QStringLiteral("offersheet"));
        choose(*d, QStringLiteral("Printer"));
        // Sets a known count of 3 first, so the test can show that the refused text neither
        // replaces nor resets it.
        acceptCopies(*d, QStringLiteral("3"));
        choose(*d, QStringLiteral("Printer"));
        acceptCopies(*d, typed);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().text.contains(QStringLiteral("number of copies")));
        QVERIFY(d->copiesDialog()->isVisible()); // stays up to be corrected
        QCOMPARE(child<QLineEdit>(d->copiesDialog(), "Num_Copies")->text(), typed);
        QCOMPARE(d->values().CopyCount, qint16(3));
        // The refusal left one message. verifyEngineFailureShown() below wants the engine's
        // message to be the only one.
        m_messages.clear();
        printReport(*d);
        QCOMPARE(report(*d)->CopiesToPrinter, 3);
        verifyEngineFailureShown(*d);
    }

    // Each dialog exists once, is hidden by its accept button, and is loaded
    // afresh after its close box; the shared value outlives it.
    void copiesDialogLifecycle()
    {
        auto d = open(QStringLiteral("price"));
        choose(*d, QStringLiteral("Printer"));
        // A QPointer turns null when its object is destroyed, which allows the check further down
        // that closing really deletes the dialog and does not just hide it.
        QPointer<qm::print::CopiesDialog> first = d->copiesDialog();
        QVERIFY(first);
        QVERIFY(!first->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // The box starts at "1" although the count itself is 0 until it is accepted, as the "never
        // accepted" row of copiesToPrinter() shows.
        QCOMPARE(child<QLineEdit>(first, "Num_Copies")->text(), QStringLiteral("1"));
        acceptCopies(*d, QStringLiteral("6"));
        choose(*d, QStringLiteral("Printer"));
        // Accept only hid the dialog, so the second choice brings back the same object, and with
        // it the text "6" still in its box.
        QCOMPARE(d->copiesDialog(), first.data());
        QVERIFY(first->isVisible());
        QCOMPARE(child<QLineEdit>(first, "Num_Copies")->text(), QStringLiteral("6"));

        // Reset, then the close box: the count stays what was accepted.
        child<QPushButton>(first, "cmdReset")->click();
        // Reset changes the text of the box only. The shared count is still 6 when it is checked
        // after the close.
        QCOMPARE(child<QLineEdit>(first, "Num_Copies")->text(), QStringLiteral("1"));
        first->close();
        // The window has to forget the dialog as soon as it closes, before pending deletes are
        // delivered; otherwise the next choice could show a dialog that is about to vanish.
        QCOMPARE(d->copiesDialog(), nullptr);
        flushDeletes();
        QVERIFY(first.isNull());
        QCOMPARE(d->values().CopyCount, qint16(6));

        choose(*d, QStringLiteral("Printer"));
        QVERIFY(d->copiesDialog());
        // The fresh dialog shows its own start value and does not read the shared count, so the
        // box says 1 while a run would still pass 6.
        QCOMPARE(child<QLineEdit>(d->copiesDialog(), "Num_Copies")->text(), QStringLiteral("1"));
        QCOMPARE(d->values().CopyCount, qint16(6));
    }

    void printToFileDialogLifecycle()
    {
        auto d = open(QStringLiteral("invent"));
        // No type code exists until the dialog is first loaded. Loading alone, without Accept,
        // sets it to 4, as the check after choose() shows.
        QCOMPARE(d->values().OutputTypeCode, std::nullopt);
        choose(*d, QStringLiteral("File"));
        QPointer<qm::print::PrintToFileDialog> first = d->printToFileDialog();
        QVERIFY(first && first->isVisible());
        QVERIFY(!first->isModal());
        QCOMPARE(d->values().OutputTypeCode, std::optional<int>(4));
        // This default path exists only in the box. A run before Accept still gets an empty path,
        // which the "before accept" row of printToFile() covers.
        QCOMPARE(child<QLineEdit>(first, "OutputFileName")->text(), QDir::homePath() + QStringLiteral("/output.txt"));
        QComboBox *types = child<QComboBox>(first, "OutputFileType");
        QCOMPARE(types->currentText(), QStringLiteral("Comma Separated"));
        QStringList entries;
        for (int i = 0; i < types->count(); ++i)
            entries << types->itemText(i);
        QCOMPARE(entries,
                 (names({"Comma Separated", "Tab Separated", "Record Format", "Text Format", "DIF Format", "Tab Separated Text"})));

        acceptFileSettings(*d, QStringLiteral("Record Format"), QStringLiteral("/data/out.rec"));
        QVERIFY(!first->isVisible());
        // "Record Format" is the third entry but has code 0: the codes do not follow the positions
        // in the list.
        QCOMPARE(d->values().OutputTypeCode, std::optional<int>(0));
        choose(*d, QStringLiteral("File"));
        QCOMPARE(d->printToFileDialog(), first.data());
        QCOMPARE(child<QComboBox>(first, "OutputFileType")->currentText(), QStringLiteral("Record Format"));
        QCOMPARE(child<QLineEdit>(first, "OutputFileName")->text(), QStringLiteral("/data/out.rec"));

        first->close();
        flushDeletes();
        QVERIFY(first.isNull());
        choose(*d, QStringLiteral("File"));
        QWidget *again = d->printToFileDialog();
        QCOMPARE(child<QLineEdit>(again, "OutputFileName")->text(), QDir::homePath() + QStringLiteral("/output.txt"));
        QCOMPARE(child<QComboBox>(again, "OutputFileType")->currentText(), QStringLiteral("Comma Separated"));
        // Loading the dialog again puts the type code back to 4, although Record Format (0) had
        // been accepted. The path is treated differently: the accepted one survives, while the box
        // shows the default again.
        QCOMPARE(d->values().OutputTypeCode, std::optional<int>(4));
        QCOMPARE(d->values().OutputPath, QStringLiteral("/data/out.rec"));
    }

    // What a file run passes after a series of Accept Settings.
    void printToFile_data()
    {
        QTest::addColumn<QStringList>("acceptedTypes");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileType");
        // Nothing is accepted, yet loading the dialog has already set type 4. The path remains
        // empty in spite of the default shown in the box.
        QTest::newRow("before accept") << QStringList{} << QString() << QStringLiteral("4");
        QTest::newRow("comma") << names({"Comma Separated"}) << QStringLiteral("/o/a.csv") << QStringLiteral("4");
        QTest::newRow("tab") << names({"Tab Separated"}) << QStringLiteral("/o/a.tab") << QStringLiteral("1");
        QTest::newRow("record") << names({"Record Format"}) << QStringLiteral("/o/a.rec") << QStringLiteral("0");
        QTest::newRow("text") << names({"Text Format"}) << QStringLiteral("/o/a.txt") << QStringLiteral("2");
        QTest::newRow("dif") << names({"DIF Format"}) << QStringLiteral("/o/a.dif") << QStringLiteral("3");
        QTest::newRow("tab text") << names({"Tab Separated Text"}) << QStringLiteral("/o/a.ttx") << QStringLiteral("6");
        // The first accept sets code 0. The second text differs in case from the entry and matches
        // nothing, so code 0 stays, while its path is still taken over.
        QTest::newRow("lower case keeps previous")
            << names({"Record Format", "comma separated"}) << QStringLiteral("/o/b.csv") << QStringLiteral("0");
        // No earlier accept here, so the code that is kept is the 4 set when the dialog was
        // loaded.
        QTest::newRow("unknown after load keeps 4") << names({"Excel"}) << QStringLiteral("/o/c") << QStringLiteral("4");
        // Surrounding spaces and odd characters reach the report control unchanged; the path is
        // neither trimmed nor tested for existence.
        QTest::newRow("path taken unchecked")
            << names({"Text Format"}) << QStringLiteral("  no such: dir/ x ") << QStringLiteral("2");
    }
    void printToFile()
    {
        QFETCH(QStringList, acceptedTypes);
        QFETCH(QString, path);
        QFETCH(QString, fileType);
        auto d = open(QStringLiteral("salesrollup"));
        choose(*d, QStringLiteral("File"));
        for (const QString &type : acceptedTypes) {
            acceptFileSettings(*d, type, path);
            // Accept hid the dialog, so it is brought back for the next round. As the same object
            // returns, its type code is not set to 4 again. The run then happens with the dialog
            // open.
            choose(*d, QStringLiteral("File"));
        }
        printReport(*d);
        ReportControl *r = report(*d);
        // QString treats null and empty as equal, so for the row without an accept this only asks
        // for an empty path.
        QCOMPARE(r->PrintFileName, path);
        QCOMPARE(codeOf(r->PrintFileType), fileType);
        QCOMPARE(r->Destination, 2);
        QCOMPARE(r->CopiesToPrinter, UntouchedNumber);
        verifyEngineFailureShown(*d);
    }

    // Typing an entry's name into the list opens no dialog; "File" typed
    // without the dialog ever loaded prints Comma Separated to an empty path.
    void typedDestinationOpensNothing()
    {
        auto d = open(QStringLiteral("bidsheet"));
        typeDestination(*d, QStringLiteral("Printer"));
        // Without a loaded dialog the run can only work from the shared values, which is what the
        // second half of this test relies on.
        QCOMPARE(d->copiesDialog(), nullptr);
        typeDestination(*d, QStringLiteral("File"));
        QCOMPARE(d->printToFileDialog(), nullptr);
        QCOMPARE(outputList(*d)->currentText(), QStringLiteral("File"));
        printReport(*d);
        ReportControl *r = report(*d);
        QCOMPARE(r->Destination, 2);
        // The type code was never set because the dialog was never loaded; the run must hand over
        // 4 by itself.
        QCOMPARE(codeOf(r->PrintFileType), QStringLiteral("4"));
        QCOMPARE(r->PrintFileName, QString());
        verifyEngineFailureShown(*d);
    }

    void arrowKeyChoosesEntry()
    {
        auto d = open(QStringLiteral("clientroll"));
        // One step down from the start entry leads to Printer and the next to File. Unlike typing
        // a name, an arrow key counts as choosing, so the matching dialog opens.
        QTest::keyClick(outputList(*d), Qt::Key_Down);
        QCOMPARE(outputList(*d)->currentText(), QStringLiteral("Printer"));
        QVERIFY(d->copiesDialog() && d->copiesDialog()->isVisible());
        QTest::keyClick(outputList(*d), Qt::Key_Down);
        QVERIFY(d->printToFileDialog() && d->printToFileDialog()->isVisible());
    }

    // A window run after a printer run passes no copies; the next printer
    // run passes the accepted count again.
    void printerThenWindow()
    {
        auto d = open(QStringLiteral("buysheet"));
        choose(*d, QStringLiteral("Printer"));
        acceptCopies(*d, QStringLiteral("3"));
        choose(*d, QStringLiteral("Window"));
        printReport(*d);
        QCOMPARE(report(*d)->Destination, 0);
        // The marker shows that a window run does not write the copies at all, as opposed to
        // writing 0 or 1.
        QCOMPARE(report(*d)->CopiesToPrinter, UntouchedNumber);
        QCOMPARE(report(*d)->PrintFileName, Untouched);
        verifyEngineFailureShown(*d);

        // The control now holds the results of the window run. Marking it again makes sure that
        // the values checked next come from the second run.
        markUntouched(report(*d));
        m_messages.clear();
        // The dialog comes up again but nothing is accepted in it, so the 3 expected below can
        // only be the count accepted earlier.
        choose(*d, QStringLiteral("Printer"));
        printReport(*d);
        QCOMPARE(report(*d)->Destination, 1);
        QCOMPARE(report(*d)->CopiesToPrinter, 3);
    }

    void unknownDestinationRefused_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("typed");
        QTest::newRow("other word") << QStringLiteral("buysheet") << QStringLiteral("Screen");
        // The names are compared with regard to case, so "printer" is no destination.
        QTest::newRow("lower case") << QStringLiteral("price") << QStringLiteral("printer");
        QTest::newRow("empty") << QStringLiteral("buyrollup") << QString();
        // The text is not trimmed either, unlike the range boxes, where spaces at the ends are
        // dropped.
        QTest::newRow("trailing space") << QStringLiteral("invent") << QStringLiteral("Window ");
    }
    void unknownDestinationRefused()
    {
        QFETCH(QString, program);
        QFETCH(QString, typed);
        auto d = open(program);
        typeDestination(*d, typed);
        printReport(*d);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().text, QStringLiteral("The Print Destination must be Window, Printer or File."));
        QCOMPARE(m_messages.first().title, QStringLiteral("Quillmark"));
        // The destination is checked before the report control is touched. Even the error text
        // keeps its marker, because the engine never ran.
        verifyAllUntouched(report(*d));
        QCOMPARE(outputList(*d)->currentText(), typed);
    }

    // The formula and paths each program hands over, from what its boxes hold.
    void runSettings_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("formula"); // null: none set
        QTest::addColumn<QString>("templateName");
        const QString W = QStringLiteral("Window"), P = QStringLiteral("Printer"), F = QStringLiteral("File");
        // A null string. In the formula column it means that the program sets no formula; in the
        // from and to columns it is not read, because edit is false in those rows.
        const QString none;

        // The start rows leave the boxes as the window fills them, here 1 and 9999, and so pin
        // down the defaults along with the field name and template of each program.
        QTest::newRow("buysheet start") << "buysheet" << W << false << none << none << "{pohdr.orderno} in '1' to '9999'"
                                        << "porder.rpt";
        QTest::newRow("offersheet start") << "offersheet" << W << false << none << none << "{qthdr.orderno} in '1' to '9999'"
                                          << "quote.rpt";
        QTest::newRow("bidsheet start") << "bidsheet" << P << false << none << none << "{pohdr.orderno} in '1' to '9999'"
                                        << "bidsheet.rpt";
        QTest::newRow("billsheet start") << "billsheet" << F << false << none << none << "{qthdr.orderno} in '1' to '9999'"
                                         << "invoice.rpt";
        // The date programs start with nothing to put between the parentheses, so both calls come
        // out as date().
        QTest::newRow("buyrollup start") << "buyrollup" << W << false << none << none
                                         << "{pohdr.orderdate}>=date() and {pohdr.orderdate}<=date()"
                                         << "buyrollup.rpt";
        QTest::newRow("salesrollup start") << "salesrollup" << W << false << none << none
                                           << "{qthdr.orderdate}>=date() and {qthdr.orderdate}<=date()"
                                           << "salesrollup.rpt";
        // Trimmed for the formula only: "  100 " becomes '100', while the box goes on showing the
        // spaces.
        QTest::newRow("spaces around dropped") << "buysheet" << W << true << "  100 "
                                               << " 200  "
                                               << "{pohdr.orderno} in '100' to '200'"
                                               << "porder.rpt";
        // Only the ends are trimmed: " A 1 " becomes 'A 1', and the two spaces inside "B  2" stay.
        QTest::newRow("inner spaces kept") << "offersheet" << W << true << " A 1 "
                                           << "B  2"
                                           << "{qthdr.orderno} in 'A 1' to 'B  2'"
                                           << "quote.rpt";
        QTest::newRow("empty boxes") << "offersheet" << W << true << ""
                                     << ""
                                     << "{qthdr.orderno} in '' to ''"
                                     << "quote.rpt";
        // The run does not compare the two ends or swap them; a reversed range is passed on as
        // typed.
        QTest::newRow("from above to") << "bidsheet" << W << true << "9000"
                                       << "100"
                                       << "{pohdr.orderno} in '9000' to '100'"
                                       << "bidsheet.rpt";
        // Braces and double quotes have no special effect inside a single-quoted value, so they
        // pass; only the single quote is refused, in rangeValueRefused().
        QTest::newRow("braces are plain text") << "billsheet" << W << true << "{x}"
                                               << "a\"b"
                                               << "{qthdr.orderno} in '{x}' to 'a\"b'"
                                               << "invoice.rpt";
        QTest::newRow("date range") << "buyrollup" << P << true << "1996,03,15"
                                    << "1996,03,31"
                                    << "{pohdr.orderdate}>=date(1996,03,15) and {pohdr.orderdate}<=date(1996,03,31)"
                                    << "buyrollup.rpt";
        // Spaces after the commas are allowed and kept, so " 1996, 03, 15  " ends up as date(1996,
        // 03, 15).
        QTest::newRow("date spaces") << "salesrollup" << F << true << " 1996, 03, 15  "
                                     << "1997,1,1 "
                                     << "{qthdr.orderdate}>=date(1996, 03, 15) and {qthdr.orderdate}<=date(1997,1,1)"
                                     << "salesrollup.rpt";
        QTest::newRow("dates reversed") << "salesrollup" << W << true << "1997,01,01"
                                        << "1996,01,01"
                                        << "{qthdr.orderdate}>=date(1997,01,01) and {qthdr.orderdate}<=date(1996,01,01)"
                                        << "salesrollup.rpt";
        // The last four programs set no selection formula, so the property must keep its marker
        // whatever the destination is.
        QTest::newRow("supplierroll window") << "supplierroll" << W << false << none << none << none << "supplierroll.rpt";
        QTest::newRow("invent printer") << "invent" << P << false << none << none << none << "invent.rpt";
        QTest::newRow("price file") << "price" << F << false << none << none << none << "price.rpt";
        QTest::newRow("clientroll window") << "clientroll" << W << false << none << none << none << "clientroll.rpt";
    }
    void runSettings()
    {
        QFETCH(QString, program);
        QFETCH(QString, destination);
        QFETCH(bool, edit);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, formula);
        QFETCH(QString, templateName);
        auto d = open(program);
        // Done only for rows that ask for it: child() would end the test program in a window that
        // has no range boxes.
        if (edit) {
            child<QLineEdit>(d.get(), "RangeStart")->setText(from);
            child<QLineEdit>(d.get(), "RangeEnd")->setText(to);
        }
        choose(*d, destination);
        printReport(*d);
        ReportControl *r = report(*d);
        // Tests for null, not for empty, so that a row expecting an empty formula could be told
        // from one expecting none.
        QCOMPARE(r->SelectionFormula, formula.isNull() ? Untouched : formula);
        // value(0) gives an empty string if the list has no entry, so a missing data file fails
        // the comparison instead of stopping the program.
        QCOMPARE(r->DataFiles.value(0), currentFolder() + QStringLiteral("orders.mdb"));
        QCOMPARE(r->ReportFileName, currentFolder() + templateName);
        QCOMPARE(r->Destination, destination == QLatin1String("Window") ? 0 : destination == QLatin1String("Printer") ? 1 : 2);
        verifyEngineFailureShown(*d);
        if (edit) { // the boxes keep what was typed
            QCOMPARE(child<QLineEdit>(d.get(), "RangeStart")->text(), from);
            QCOMPARE(child<QLineEdit>(d.get(), "RangeEnd")->text(), to);
        }
    }

    // A value that would leave its place in the formula stops the run before
    // anything is set on the report control.
    void rangeValueRefused_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        // In an order range the value stands between single quotes. With O'Neil the quoted text
        // would end after the O and the rest would be read as part of the formula.
        const QString quoteFrom = QStringLiteral("The From box may not contain a single quote.");
        const QString quoteTo = QStringLiteral("The To box may not contain a single quote.");
        // A date is written bare inside date(...), so the rule is stricter here: only the listed
        // characters are allowed, which keeps the closing parenthesis out.
        const QString dateFrom = QStringLiteral("The From box may hold only digits, commas and spaces, as in 1996,03,15.");
        const QString dateTo = QStringLiteral("The To box may hold only digits, commas and spaces, as in 1996,03,15.");
        QTest::newRow("quote in from") << "buysheet"
                                       << "O'Neil"
                                       << "9999" << quoteFrom;
        // Put in unchecked, this would give in '1' to '9999' or '1', which adds a condition of its
        // own to the formula.
        QTest::newRow("quote in to") << "offersheet"
                                     << "1"
                                     << "9999' or '1" << quoteTo;
        // Both boxes are at fault, but only the From box is reported: it is checked first and the
        // run stops there.
        QTest::newRow("quote in both names from") << "billsheet"
                                                  << "'"
                                                  << "'" << quoteFrom;
        QTest::newRow("dashes in date") << "buyrollup"
                                        << "1996-03-15"
                                        << "1996,03,31" << dateFrom;
        // The parenthesis after 31 would close date( early and let the remaining text act as a
        // second condition.
        QTest::newRow("formula in date") << "salesrollup"
                                         << "1996,03,15"
                                         << "1996,3,31) or (1=1" << dateTo;
        // The empty To box is no error in itself, since empty date boxes give date() in
        // runSettings(); the message concerns the From box alone.
        QTest::newRow("letters in date") << "buyrollup"
                                         << "today"
                                         << "" << dateFrom;
    }
    void rangeValueRefused()
    {
        QFETCH(QString, program);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        auto d = open(program);
        child<QLineEdit>(d.get(), "RangeStart")->setText(from);
        child<QLineEdit>(d.get(), "RangeEnd")->setText(to);
        printReport(*d);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().text, message);
        // Both boxes are checked before the first property is set, so a bad To value does not
        // leave a half-prepared report behind.
        verifyAllUntouched(report(*d));
        QCOMPARE(child<QLineEdit>(d.get(), "RangeStart")->text(), from);
        QCOMPARE(child<QLineEdit>(d.get(), "RangeEnd")->text(), to);
    }

    // The root folder already ends with its separator.
    void rootFolderGetsNoSecondSeparator()
    {
        // Takes the place of the fixture's folder for this test. Being declared before the window,
        // it outlives it.
        qmtest::InDir root(QStringLiteral("/"));
        auto d = open(QStringLiteral("price"));
        printReport(*d);
        // Adding a separator without looking at the folder would give "//orders.mdb" here.
        QCOMPARE(report(*d)->DataFiles.value(0), QStringLiteral("/orders.mdb"));
        QCOMPARE(report(*d)->ReportFileName, QStringLiteral("/price.rpt"));
    }

    // A failed run leaves the window and every value as they were, ready for
    // the next run.
    void missingTemplateKeepsWindowOpen()
    {
        auto d = open(QStringLiteral("clientroll"));
        choose(*d, QStringLiteral("Printer"));
        acceptCopies(*d, QStringLiteral("2"));
        printReport(*d);
        verifyEngineFailureShown(*d);
        // The error names the template, which shows that the run failed on the missing file and
        // not at some earlier step.
        QVERIFY(report(*d)->LastErrorString.contains(QStringLiteral("clientroll.rpt")));
        QCOMPARE(outputList(*d)->currentText(), QStringLiteral("Printer"));
        QCOMPARE(d->values().CopyCount, qint16(2));
        // With the list emptied, the single message expected next proves that the second run got
        // through to the engine again.
        m_messages.clear();
        printReport(*d);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(d->isVisible());
    }

    void exitClosesDialogs()
    {
        auto d = open(QStringLiteral("buyrollup"));
        choose(*d, QStringLiteral("Printer"));
        acceptCopies(*d, QStringLiteral("2")); // hidden, still loaded
        choose(*d, QStringLiteral("File"));    // open
        child<QPushButton>(d.get(), "cmdExit")->click();
        QVERIFY(!d->isVisible());
        // Exit has to unload both dialogs, the hidden one as well as the visible one. One that
        // stayed loaded would outlast the window the user has just left.
        QCOMPARE(d->copiesDialog(), nullptr);
        QCOMPARE(d->printToFileDialog(), nullptr);
    }

    void tabOrder_data()
    {
        QTest::addColumn<QString>("window"); // a program, or one of the dialogs
        QTest::addColumn<QStringList>("order");
        // The order lists only the controls of interest, starting with the one where the walk
        // through the focus chain begins.
        QTest::newRow("range report") << "buysheet" << names({"OutputList", "RangeStart", "RangeEnd", "Print_Report", "cmdExit"});
        QTest::newRow("date report") << "salesrollup" << names({"OutputList", "RangeStart", "RangeEnd", "Print_Report", "cmdExit"});
        QTest::newRow("master list") << "price" << names({"OutputList", "Print_Report", "cmdExit"});
        QTest::newRow("copies") << "Printer" << names({"Num_Copies", "cmdAccept", "cmdReset"});
        QTest::newRow("to file") << "File" << names({"OutputFileName", "OutputFileType", "cmdAcceptSettings", "cmdModify"});
    }
    void tabOrder()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        const bool dialog = window == QLatin1String("Printer") || window == QLatin1String("File");
        // The two dialogs have no program name of their own, so they are reached through the
        // buysheet window.
        auto d = open(dialog ? QStringLiteral("buysheet") : window);
        QWidget *w = d.get();
        if (dialog) {
            choose(*d, window);
            // The casts give both branches a common type; pointers to two different dialog classes
            // could not be mixed in one conditional expression.
            w = window == QLatin1String("Printer") ? static_cast<QWidget *>(d->copiesDialog())
                                                   : static_cast<QWidget *>(d->printToFileDialog());
        }
        QStringList chain;
        QWidget *start = w->findChild<QWidget *>(order.first());
        QWidget *x = start;
        // The focus chain is a ring, so the walk ends when it is back at its start. The test comes
        // last in the loop because x equals start at the beginning.
        do {
            // The chain also passes widgets that are not listed, such as the window itself or the
            // inner parts of a combo box; those are skipped, and a repeated name is counted once.
            if (order.contains(x->objectName()) && !chain.contains(x->objectName()))
                chain << x->objectName();
            x = x->nextInFocusChain();
        } while (x != start);
        // A listed control that is missing from the chain makes the result shorter and fails here.
        // As the walk starts at the first name, this checks the order around the ring, not which
        // control has the focus at first.
        QCOMPARE(chain, order);
    }

    // Keys typed into the list reach the list itself, as the user types them:
    // an entry's name typed exactly opens nothing, whether the typing ends
    // with Enter or with the focus leaving the list, and the run takes the
    // typed text as the destination.
    void typedEntryOpensNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<int>("destination");
        QTest::newRow("Printer, Enter") << QStringLiteral("Printer") << true << 1;
        QTest::newRow("Printer, focus leaves") << QStringLiteral("Printer") << false << 1;
        QTest::newRow("File, Enter") << QStringLiteral("File") << true << 2;
        QTest::newRow("File, focus leaves") << QStringLiteral("File") << false << 2;
    }
    void typedEntryOpensNothing()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(int, destination);
        auto d = open(QStringLiteral("price"));
        d->activateWindow();
        // Focus changes take effect only in an active window, and activation may take a while, so
        // the test waits for it before it sets the focus.
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        QComboBox *list = outputList(*d);
        list->setFocus();
        QCOMPARE(QApplication::focusWidget(), list);
        // With the old text selected, the first key replaces it; otherwise the typed name would be
        // added to the current entry.
        list->lineEdit()->selectAll();
        // The keys go to the combo box, which passes them on to its line edit, whereas
        // typeDestination() sends them to the line edit directly. Code that handles keys in the
        // list itself is only exercised this way.
        QTest::keyClicks(list, typed);
        auto *print = child<QPushButton>(d.get(), "Print_Report");
        if (enter)
            QTest::keyClick(list, Qt::Key_Return);
        else
            print->setFocus(Qt::MouseFocusReason);
        QCOMPARE(d->copiesDialog(), nullptr);
        QCOMPARE(d->printToFileDialog(), nullptr);
        // The typed name must still stand in the box after Enter or the loss of focus, because the
        // run takes its destination from that text.
        QCOMPARE(list->currentText(), typed);
        print->click();
        QCOMPARE(report(*d)->Destination, destination);
        verifyEngineFailureShown(*d);
    }

    void rangeBoxSelectsAllOnFocus()
    {
        auto d = open(QStringLiteral("buysheet"));
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        QLineEdit *end = child<QLineEdit>(d.get(), "RangeEnd");
        // A real click is needed here: a mouse press in a line edit also sets the cursor and drops
        // any selection, so selecting on focus has to hold up against that.
        QTest::mouseClick(end, Qt::LeftButton, {}, QPoint(4, 4));
        // Keeps the event loop running until the text matches or the time is up, so the selection
        // may also be made a little after the click.
        QTRY_COMPARE(end->selectedText(), QStringLiteral("9999"));
    }
};

// Supplies main() with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(PrintFrameTest)
#include "tst_printframe.moc"
