/*
 * Lets the user type a copy count and stores it in the shared PrintValues only when Accept is
 * clicked. The print window copies that count to the report control when it next prints to the
 * printer. Accept merely hides the window, so its typed text survives until the next showing,
 * while the close box emits unloaded and the owner then discards the object.
 */
#include "copiesdialog.h"

#include "formats.h"
#include "messagebox.h"
#include "printlook.h"
#include "printvalues.h"
#include "twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

namespace qm::print {

CopiesDialog::CopiesDialog(PrintValues &values, QWidget *parent) : QWidget(parent, Qt::Dialog), m_values(values)
{
    setObjectName(QStringLiteral("CopiesDialog"));
    setWindowTitle(QStringLiteral("Printer Options"));
    setFont(dialogFont());
    placeTwips(this, 2925, 2640, 6765, 1770);

    m_prompt = new QLabel(QStringLiteral("Please enter the &number of copies you wish to print :"), this);
    m_prompt->setObjectName(QStringLiteral("lblPrompt"));
    placeTwips(m_prompt, 360, 480, 4815, 255);

    Num_Copies = new QLineEdit(QStringLiteral("1"), this);
    Num_Copies->setObjectName(QStringLiteral("Num_Copies"));
    placeTwips(Num_Copies, 5400, 480, 495, 375);
    m_prompt->setBuddy(Num_Copies);

    cmdAccept = new QPushButton(QStringLiteral("&Accept Number of Copies"), this);
    cmdAccept->setObjectName(QStringLiteral("cmdAccept"));
    placeTwips(cmdAccept, 360, 1080, 2415, 255);

    cmdReset = new QPushButton(QStringLiteral("&Reset Number of Copies"), this);
    cmdReset->setObjectName(QStringLiteral("cmdReset"));
    placeTwips(cmdReset, 3600, 1080, 2655, 255);

    setTabOrder(Num_Copies, cmdAccept);
    setTabOrder(cmdAccept, cmdReset);
    // Must follow the placing of the controls, since it measures them to decide how far the window
    // grows.
    fitToContents(this);
    Num_Copies->setFocus();

    connect(cmdAccept, &QPushButton::clicked, this, &CopiesDialog::acceptClick);
    connect(cmdReset, &QPushButton::clicked, this, &CopiesDialog::resetClick);
}

void CopiesDialog::acceptClick()
{
    // Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4). Text that is no
    // number, or a count the engine's 16-bit field cannot hold, is refused and
    // the last accepted count kept.
    const auto n = fmt::toWholeNumber(Num_Copies->text());
    if (!n || *n < std::numeric_limits<qint16>::min() || *n > std::numeric_limits<qint16>::max()) {
        msgBox(this, QStringLiteral("The number of copies must be a number from -32768 to 32767."));
        Num_Copies->setFocus();
        Num_Copies->selectAll();
        return;
    }
    // The range check above makes this narrowing lossless; zero and negative counts pass too.
    m_values.CopyCount = qint16(*n);
    hide();
}

void CopiesDialog::resetClick()
{
    // Only the box changes: CopyCount keeps its last accepted value until Accept is clicked.
    Num_Copies->setFocus();
    Num_Copies->setText(QStringLiteral("1"));
}

void CopiesDialog::closeEvent(QCloseEvent *event)
{
    event->accept();
    // PrintDialog answers by clearing its pointer and calling deleteLater, so this object still
    // exists when the handler returns.
    Q_EMIT unloaded();
}

} // namespace qm::print
