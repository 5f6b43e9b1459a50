/*
 * Runs the browse, add, save and delete cycle of a record form over one data control. Buttons and
 * data control signals end in virtual handlers, which call the derived form's checkRecord and,
 * only when it passes, saveRecord. The flags addmode and deletemode tell those routines what is
 * under way. The form must create its buttons before it calls setupSkeleton, since a button still
 * null then is never connected.
 */
#include "recordform.h"
#include "busycursor.h"
#include "messagebox.h"
#include "twips.h"

#include <QEvent>
#include <QPushButton>

namespace qm {

RecordForm::RecordForm(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
}

QPushButton *RecordForm::makeButton(const QString &name, const QString &caption, int left, int top, int width, int height)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(name);
    // Push buttons in a dialog are auto-default otherwise, and Enter in a text box would press
    // one.
    b->setAutoDefault(false);
    placeTwips(b, left, top, width, height);
    return b;
}

void RecordForm::setupSkeleton(DataControl *main, const QString &dataErrorPrefix)
{
    m_main = main;
    m_dataErrorPrefix = dataErrorPrefix;
    connect(main, &DataControl::Validate, this, [this](int a, int *s) { onValidate(a, s); });
    connect(main, &DataControl::Reposition, this, [this] { onReposition(); });
    connect(main, &DataControl::Error, this, [this](int n, const QString &d, int *r) { onError(n, d, r); });
    if (cmdAdd)
        connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    if (cmdDelete)
        connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    if (cmdRefresh)
        connect(cmdRefresh, &QPushButton::clicked, this, [this] { cmdRefresh_Click(); });
    if (cmdUpdate)
        connect(cmdUpdate, &QPushButton::clicked, this, [this] { cmdUpdate_Click(); });
    if (cmdClose)
        connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
}

QList<QWidget *> RecordForm::leavingControls() { return {m_main, cmdDelete, cmdRefresh, cmdClose}; }

void RecordForm::focusOn(QWidget *w)
{
    if (w && w->isEnabled())
        w->setFocus(Qt::OtherFocusReason);
}

bool RecordForm::dbCall(const std::function<void()> &call) { return m_main->guarded(call); }

void RecordForm::showDataError(const QString &description) { msgBox(this, m_dataErrorPrefix + description); }

// The focus moves only after the box is closed. Nothing in this class sets dataerror back to 0, so
// that is left to the derived form.
void RecordForm::failCheck(const QString &message, QWidget *focus)
{
    msgBox(this, message);
    dataerror = 1;
    focusOn(focus);
}

// A form without one of these buttons has a null entry in the list, hence the test.
void RecordForm::setLeavingEnabled(bool on)
{
    for (QWidget *w : leavingControls())
        if (w)
            w->setEnabled(on);
}

void RecordForm::startAdd()
{
    // Set before addNew so that handlers run by the call already see the add; taken back when the
    // call fails, with the caption still on Add.
    addmode = 1;
    if (!dbCall([this] { m_main->recordset().addNew(); })) {
        addmode = 0;
        return;
    }
    cmdAdd->setText(QStringLiteral("&Cancel"));
    setLeavingEnabled(false);
    focusOn(focusAfterAdd());
}

void RecordForm::cancelAdd()
{
    cursor::busy();
    cmdAdd->setText(QStringLiteral("&Add"));
    setLeavingEnabled(true);
    dbCall([this] { m_main->recordset().cancelUpdate(); });
    cursor::normal();
    addmode = 0;
    focusOn(focusAfterCancel());
}

void RecordForm::finishAddSave()
{
    Recordset &rs = m_main->recordset();
    // Moves to the record just stored, which a save after addNew does not make current by itself.
    dbCall([&] { rs.setBookmark(rs.lastModified()); });
    cmdAdd->setText(QStringLiteral("&Add"));
    setLeavingEnabled(true);
    addmode = 0;
}

void RecordForm::cmdAdd_Click()
{
    // The caption itself holds the toggle's state, so its text must match what startAdd, cancelAdd
    // and finishAddSave set.
    if (cmdAdd->text() != QStringLiteral("&Cancel"))
        startAdd();
    else
        cancelAdd();
}

void RecordForm::cmdUpdate_Click()
{
    if (!checkRecord())
        return;
    cursor::busy();
    saveRecord();
    cursor::normal(); // also when the save stored nothing or did not move
}

void RecordForm::cmdRefresh_Click()
{
    if (!checkRecord())
        return;
    saveRecord();
    m_main->refresh();
}

void RecordForm::cmdClose_Click()
{
    if (!checkRecord())
        return;
    saveRecord();
    cursor::busy();
    unloadForm();
}

void RecordForm::unloadForm()
{
    done(QDialog::Accepted);
    close();
}

void RecordForm::cmdDelete_Click()
{
    Recordset &rs = m_main->recordset();
    if (!rs.hasCurrent())
        return; // nothing to delete
    // Keeps onValidate from checking and saving during the moves below. Deleting the last of 5
    // records makes moveNext reach eof, and movePrevious then lands on the fourth.
    deletemode = 1;
    dbCall([&] {
        rs.deleteRecord();
        rs.moveNext();
        if (rs.eof())
            rs.movePrevious();
    });
    deletemode = 0;
}

void RecordForm::onValidate(int action, int *)
{
    if (action >= ActionMoveFirst && action <= ActionMoveLast && !deletemode) {
        if (!checkRecord())
            return;
        // Stays busy until onReposition restores the cursor after the move.
        cursor::busy();
        saveRecord();
    }
}

void RecordForm::showRecordPosition()
{
    // Positions count from 0, so 0 shows as "Record: 1"; a negative one leaves the caption alone.
    const int pos = m_main->recordset().absolutePosition();
    if (pos >= 0)
        m_main->setCaption(QStringLiteral("Record: ") + QString::number(pos + 1));
}

void RecordForm::onReposition()
{
    cursor::normal();
    showRecordPosition();
}

void RecordForm::onError(int, const QString &description, int *response)
{
    showDataError(description);
    *response = 0;
}

void RecordForm::showEvent(QShowEvent *e) { QDialog::showEvent(e); }

void RecordForm::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // Clears a busy cursor left on by a window that has closed, as cmdClose_Click does.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        cursor::normal();
}

} // namespace qm
