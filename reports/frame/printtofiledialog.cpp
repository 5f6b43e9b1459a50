/*
 * Builds the settings window for a print to a file and passes its two entries on through the
 * shared PrintValues. The constructor fills the boxes and already stores the Comma Separated code
 * there, while the path is stored when Accept Settings is clicked. Accepting hides the window;
 * closing it emits unloaded().
 */
#include "printtofiledialog.h"

#include "printlook.h"
#include "printvalues.h"
#include "twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qm::print {

QString PrintToFileDialog::defaultOutputFile()
{
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\output.txt");
#else
    // No drive letters here: the user's home folder stands in for the root.
    return QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/output.txt"));
#endif
}

PrintToFileDialog::PrintToFileDialog(PrintValues &values, QWidget *parent) : QWidget(parent, Qt::Dialog), m_values(values)
{
    setObjectName(QStringLiteral("PrintToFileDialog"));
    setWindowTitle(QStringLiteral("Print To File Settings"));
    setFont(dialogFont());
    placeTwips(this, 2310, 2340, 8070, 2880);

    m_typePrompt = new QLabel(QStringLiteral("Select the output &type :"), this);
    m_typePrompt->setObjectName(QStringLiteral("lblType"));
    placeTwips(m_typePrompt, 120, 240, 3855, 255);

    OutputFileType = new QComboBox(this);
    OutputFileType->setObjectName(QStringLiteral("OutputFileType"));
    OutputFileType->setEditable(true);
    OutputFileType->setInsertPolicy(QComboBox::NoInsert);
    OutputFileType->setCompleter(nullptr); // typed text stays as typed
    placeTwips(OutputFileType, 4200, 240, 3735, 315);
    // The buddy link makes the mnemonic in the prompt, Alt+T, move the focus to this box.
    m_typePrompt->setBuddy(OutputFileType);

    m_namePrompt = new QLabel(QStringLiteral("Enter output file &name  ( including path ) :"), this);
    m_namePrompt->setObjectName(QStringLiteral("lblName"));
    placeTwips(m_namePrompt, 120, 1080, 3855, 255);

    OutputFileName = new QLineEdit(defaultOutputFile(), this);
    OutputFileName->setObjectName(QStringLiteral("OutputFileName"));
    placeTwips(OutputFileName, 4200, 1080, 3735, 285);
    m_namePrompt->setBuddy(OutputFileName);

    cmdAcceptSettings = new QPushButton(QStringLiteral("&Accept Settings"), this);
    cmdAcceptSettings->setObjectName(QStringLiteral("cmdAcceptSettings"));
    placeTwips(cmdAcceptSettings, 480, 2040, 2895, 375);

    cmdModify = new QPushButton(QStringLiteral("&Modify Settings"), this);
    cmdModify->setObjectName(QStringLiteral("cmdModify"));
    placeTwips(cmdModify, 4080, 2040, 3255, 375);

    // Starts at the file name although the type box was created first; without these calls Tab
    // would follow the order of creation.
    setTabOrder(OutputFileName, OutputFileType);
    setTabOrder(OutputFileType, cmdAcceptSettings);
    setTabOrder(cmdAcceptSettings, cmdModify);
    fitToContents(this);
    OutputFileName->setFocus();

    // Load: the six types in their order, Comma Separated chosen.
    for (const OutputType &t : OutputTypes)
        OutputFileType->addItem(QString::fromLatin1(t.entry));
    OutputFileType->setEditText(QStringLiteral("Comma Separated"));
    // Stored on load, so a type code is present even if Accept Settings is never clicked.
    // OutputPath gets no such default here.
    m_values.OutputTypeCode = CommaSeparatedCode;

    connect(cmdAcceptSettings, &QPushButton::clicked, this, &PrintToFileDialog::acceptSettingsClick);
    connect(cmdModify, &QPushButton::clicked, this, &PrintToFileDialog::modifySettingsClick);
}

void PrintToFileDialog::acceptSettingsClick()
{
    m_values.OutputPath = OutputFileName->text();
    const QString typed = OutputFileType->currentText();
    // The match is exact, case included: "Tab Separated" stores 1, while text that equals no entry
    // leaves OutputTypeCode as it was.
    for (const OutputType &t : OutputTypes) {
        if (typed == QLatin1String(t.entry)) {
            m_values.OutputTypeCode = t.code;
            break;
        }
    }
    // hide() sends no close event, so unloaded() is not emitted and both boxes keep their entries
    // for the next time the window is shown.
    hide();
}

void PrintToFileDialog::modifySettingsClick() { OutputFileType->setFocus(); }

void PrintToFileDialog::closeEvent(QCloseEvent *event)
{
    event->accept();
    Q_EMIT unloaded();
}

} // namespace qm::print
