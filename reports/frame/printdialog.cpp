#include "printdialog.h"

#include "busycursor.h"
#include "copiesdialog.h"
#include "database.h"
#include "locations.h"
#include "look.h"
#include "messagebox.h"
#include "printlook.h"
#include "printtofiledialog.h"
#include "reportcontrol.h"
#include "twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace qm::print {

namespace {

const QString Window = QStringLiteral("Window");
const QString Printer = QStringLiteral("Printer");
const QString File = QStringLiteral("File");

// What the window's layout takes from the kind of report: range reports are
// taller and have their buttons below the range boxes.
struct FrameLayout {
    int height;
    TwipsBox printReport;
    TwipsBox exit;
};
const FrameLayout RangeLayout{5445, {2160, 3960, 3375, 495}, {2160, 4680, 3375, 495}};
const FrameLayout MasterLayout{4545, {2280, 2520, 3375, 495}, {2280, 3360, 3375, 495}};

void place(QWidget *w, const TwipsBox &b) { placeTwips(w, b.left, b.top, b.width, b.height); }

QLabel *label(QWidget *parent, const char *name, const QString &text, const TwipsBox &box)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    place(l, box);
    return l;
}

// A range box selects its whole text whenever it gets the focus, so that
// typing replaces it (a click included, hence the deferred selection).
class RangeBox : public QLineEdit {
public:
    RangeBox(const QString &text, QWidget *parent) : QLineEdit(text, parent) {}

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        QTimer::singleShot(0, this, &QLineEdit::selectAll);
    }
};

// The list's own Enter handling would pick the entry matching the typed text
// (case ignored) and open its dialog; typing is to open nothing, so Enter in
// the list's text is swallowed.
class SwallowEnter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

bool isDateRangeChar(QChar c) { return (c >= u'0' && c <= u'9') || c == u',' || c == u' '; }

// Only spaces are dropped: they are what the user types around a value.
QString trimSpaces(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == u' ')
        ++b;
    while (e > b && s.at(e - 1) == u' ')
        --e;
    return s.mid(b, e - b);
}

} // namespace

PrintDialog::PrintDialog(const PrintProgram &program, QWidget *parent) : QWidget(parent), m_program(program)
{
    setObjectName(QStringLiteral("PrintDialog"));
    setWindowTitle(program.caption);
    setFont(dialogFont());
    const bool ranged = program.range != RangeKind::None;
    const FrameLayout &layout = ranged ? RangeLayout : MasterLayout;
    placeTwips(this, 2130, 960, 8370, layout.height);
    if (program.greyBackground)
        look::usePanelBackground(this);

    m_heading = label(this, "lblHeading", program.caption, program.heading);
    m_heading->setFont(headingFont());
    m_destinationLabel = label(this, "lblDestination", QStringLiteral("Print &Destination"),
                               {program.destinationLabelLeft, program.destinationLabelTop, 1695, 255});

    OutputList = new QComboBox(this);
    OutputList->setObjectName(QStringLiteral("OutputList"));
    OutputList->setEditable(true);
    OutputList->setInsertPolicy(QComboBox::NoInsert);
    OutputList->setCompleter(nullptr); // typing opens nothing and completes nothing
    OutputList->lineEdit()->installEventFilter(new SwallowEnter(OutputList));
    // When the user's typing ends (Enter, or the focus leaving the list) the
    // list would choose the entry equal to the typed text and report it as
    // chosen, opening its dialog: the typed text is to stay mere text.
    QObject::disconnect(OutputList->lineEdit(), &QLineEdit::editingFinished, OutputList, nullptr);
    place(OutputList, {2160, 1680, 3735, 315});
    OutputList->addItems({Window, Printer, File});
    OutputList->setEditText(Window);
    m_destinationLabel->setBuddy(OutputList);

    if (ranged) {
        const bool byDate = program.range == RangeKind::OrderDate;
        label(this, "lblRange", byDate ? QStringLiteral("Order Date:") : QStringLiteral("Order Number"), {1080, 2520, 1335, 255});
        QLabel *from = label(this, "lblFrom", QStringLiteral("&From:"), {2880, 2520, 735, 255});
        RangeStart = new RangeBox(program.rangeStart, this);
        RangeStart->setObjectName(QStringLiteral("RangeStart"));
        place(RangeStart, {4080, 2520, 1695, 285});
        from->setBuddy(RangeStart);
        QLabel *to = label(this, "lblTo", QStringLiteral("&To:"), {2880, 3000, 855, 255});
        RangeEnd = new RangeBox(program.rangeEnd, this);
        RangeEnd->setObjectName(QStringLiteral("RangeEnd"));
        place(RangeEnd, {4080, 3000, 1695, 285});
        to->setBuddy(RangeEnd);
        if (byDate)
            label(this, "lblHint", QStringLiteral("Ex: 1996,03,15  YYYY,MM,DD"), {2520, 3480, 2895, 255});
    }

    Print_Report = new QPushButton(QStringLiteral("&Print Report"), this);
    Print_Report->setObjectName(QStringLiteral("Print_Report"));
    place(Print_Report, layout.printReport);
    cmdExit = new QPushButton(QStringLiteral("&Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    place(cmdExit, layout.exit);

    Report1 = new report::ReportControl(this);
    Report1->setObjectName(QStringLiteral("Report1"));

    if (ranged) {
        setTabOrder(OutputList, RangeStart);
        setTabOrder(RangeStart, RangeEnd);
        setTabOrder(RangeEnd, Print_Report);
    } else {
        setTabOrder(OutputList, Print_Report);
    }
    setTabOrder(Print_Report, cmdExit);
    fitToContents(this);
    OutputList->setFocus();

    connect(OutputList, &QComboBox::activated, this, &PrintDialog::outputListClick);
    connect(Print_Report, &QPushButton::clicked, this, &PrintDialog::printReportClick);
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);
}

PrintDialog::~PrintDialog() = default;

void PrintDialog::outputListClick()
{
    const QString chosen = OutputList->currentText();
    if (chosen == Printer)
        showCopiesDialog();
    else if (chosen == File)
        showPrintToFileDialog();
}

// Each dialog is loaded on first showing and stays loaded while hidden; its
// close box unloads it, so the next showing starts from its first texts.
void PrintDialog::showCopiesDialog()
{
    if (!m_copies) {
        auto *dlg = new CopiesDialog(m_values, this);
        m_copies = dlg;
        connect(dlg, &CopiesDialog::unloaded, this, [this, dlg] {
            if (m_copies == dlg)
                m_copies = nullptr;
            dlg->deleteLater();
        });
    }
    m_copies->show();
    m_copies->raise();
    m_copies->activateWindow();
}

void PrintDialog::showPrintToFileDialog()
{
    if (!m_toFile) {
        auto *dlg = new PrintToFileDialog(m_values, this);
        m_toFile = dlg;
        connect(dlg, &PrintToFileDialog::unloaded, this, [this, dlg] {
            if (m_toFile == dlg)
                m_toFile = nullptr;
            dlg->deleteLater();
        });
    }
    m_toFile->show();
    m_toFile->raise();
    m_toFile->activateWindow();
}

bool PrintDialog::checkRangeValue(QLineEdit *box, const QString &boxName, QString &value)
{
    value = trimSpaces(box->text());
    // A value must stay inside its place in the selection formula.
    QString problem;
    if (m_program.range == RangeKind::OrderNumber) {
        if (value.contains(u'\''))
            problem = QStringLiteral("The %1 box may not contain a single quote.").arg(boxName);
    } else if (!std::all_of(value.cbegin(), value.cend(), isDateRangeChar)) {
        problem = QStringLiteral("The %1 box may hold only digits, commas and spaces, as in 1996,03,15.").arg(boxName);
    }
    if (problem.isEmpty())
        return true;
    msgBox(this, problem);
    box->setFocus();
    return false;
}

void PrintDialog::printReportClick()
{
    // Everything is checked before the first setting on the report control,
    // so a refused run leaves it as the last run left it.
    const QString chosen = OutputList->currentText();
    int destination;
    if (chosen == Window) {
        destination = report::ToWindow;
    } else if (chosen == Printer) {
        destination = report::ToPrinter;
    } else if (chosen == File) {
        destination = report::ToFile;
    } else {
        msgBox(this, QStringLiteral("The Print Destination must be Window, Printer or File."));
        OutputList->setFocus();
        return;
    }

    QString formula;
    if (m_program.range != RangeKind::None) {
        QString from, to;
        if (!checkRangeValue(RangeStart, QStringLiteral("From"), from) || !checkRangeValue(RangeEnd, QStringLiteral("To"), to))
            return;
        formula = selectionFormula(m_program, from, to);
    }

    if (destination == report::ToPrinter) {
        Report1->CopiesToPrinter = m_values.CopyCount;
    } else if (destination == report::ToFile) {
        Report1->PrintFileName = m_values.OutputPath;
        // "File" typed without the dialog ever loaded: Comma Separated.
        Report1->PrintFileType = report::FileType(m_values.OutputTypeCode.value_or(CommaSeparatedCode));
    }
    Report1->Destination = destination;
    if (m_program.range != RangeKind::None)
        Report1->SelectionFormula = formula;
    const QString folder = QDir::currentPath();
    if (Report1->DataFiles.isEmpty())
        Report1->DataFiles.append(Database::pathIn(folder));
    else
        Report1->DataFiles[0] = Database::pathIn(folder);
    // A template in the working folder wins over the installed one.
    Report1->ReportFileName = install::findDataFile(m_program.templateName);

    cursor::busy();
    const bool ok = Report1->setAction(1);
    cursor::normal();
    if (!ok) {
        const QString text =
            Report1->LastErrorString.isEmpty() ? QStringLiteral("The report could not be printed.") : Report1->LastErrorString;
        msgBox(this, text, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::NoButton, QStringLiteral("Quillmark"));
    }
}

void PrintDialog::closeEvent(QCloseEvent *event)
{
    // The dialogs end with the program's window, shown or hidden.
    if (m_copies)
        m_copies->close();
    if (m_toFile)
        m_toFile->close();
    event->accept();
}

} // namespace qm::print
