/*
 * Connects one record set to the controls bound to it and to the form's handlers. refresh() opens
 * the record set and installs this object as its listener; the listener callbacks then load or
 * write the bound controls and raise the signals. Arrow clicks and shortcuts go through
 * navigate(), whose two flags tell those callbacks which intermediate steps to keep quiet. Engine
 * errors in refresh, update and navigation are caught by guarded() and end in raiseError().
 */
#include "datacontrol.h"
#include "boundcontrols.h"
#include "messagebox.h"
#include "twips.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>
#include <algorithm>

namespace qm {

DataControl::DataControl(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(0);
    auto make = [&](const QString &text, const QString &tip, const char *name) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        b->setAccessibleName(tip); // the arrow glyphs say nothing when read aloud
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        // At least 16 pixels, otherwise the text plus 6: a 12 pixel glyph gives 18, an 8 pixel one
        // stays at 16.
        b->setFixedWidth(qMax(16, b->fontMetrics().horizontalAdvance(text) + 6));
        lay->addWidget(b);
        return b;
    };
    m_first = make(QStringLiteral("|◀"), QStringLiteral("First record"), "navFirst");
    m_prev = make(QStringLiteral("◀"), QStringLiteral("Previous record"), "navPrevious");
    m_caption = new QLabel(this);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setObjectName(QStringLiteral("navCaption"));
    lay->addWidget(m_caption, 1);
    m_next = make(QStringLiteral("▶"), QStringLiteral("Next record"), "navNext");
    m_last = make(QStringLiteral("▶|"), QStringLiteral("Last record"), "navLast");
    connect(m_first, &QToolButton::clicked, this, [this] { navigate(ActionMoveFirst); });
    connect(m_prev, &QToolButton::clicked, this, [this] { navigate(ActionMovePrevious); });
    connect(m_next, &QToolButton::clicked, this, [this] { navigate(ActionMoveNext); });
    connect(m_last, &QToolButton::clicked, this, [this] { navigate(ActionMoveLast); });
    // The arrows take no focus, so that Tab keeps the forms' order: the keys
    // move between the records instead, wherever the focus is in the window.
    const struct {
        QKeySequence keys;
        int action;
        QToolButton *button;
    } moves[] = {
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp), ActionMoveFirst, m_first},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), ActionMovePrevious, m_prev},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), ActionMoveNext, m_next},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown), ActionMoveLast, m_last},
    };
    for (const auto &m : moves) {
        auto *key = new QShortcut(m.keys, this, nullptr, nullptr, Qt::WindowShortcut);
        // Copied so that the lambda holds its own value; the moves array is gone once the
        // constructor returns.
        const int action = m.action;
        connect(key, &QShortcut::activated, this, [this, action] { navigate(action); });
        m.button->setToolTip(m.button->toolTip() + QStringLiteral(" (") + m.keys.toString(QKeySequence::NativeText) + u')');
    }
    updateButtons();
}

DataControl::~DataControl()
{
    // The record set is shared and can outlive this object, so its listener pointer is cleared
    // below; the bound controls are told to detach first.
    for (BoundControl *c : m_bound)
        c->detach();
    if (m_rs)
        m_rs->setListener(nullptr);
}

// Falls back to an empty record set, made on first need and then kept, also when a failed change
// of database has left m_rs null. A reference to the real set should not be held across refresh(),
// which replaces it.
Recordset &DataControl::recordset()
{
    if (m_rs)
        return *m_rs;
    if (!m_empty) {
        m_empty = Recordset::open(nullptr, RecordSource{});
    }
    return *m_empty;
}

void DataControl::setCaption(const QString &c)
{
    m_caption->setText(c);
    fitCaption();
}

// The caption shares the bar with the four arrows: where this platform's font
// is too wide for the design's width, the caption takes a smaller font.
void DataControl::fitCaption()
{
    // Starts again from the bar's own font, since a caption shrunk earlier would otherwise stay
    // small after the bar widens.
    m_caption->setFont(font());
    shrinkToFit(m_caption);
}

void DataControl::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    fitCaption();
}
QString DataControl::caption() const { return m_caption->text(); }

void DataControl::raiseError(const DbError &e)
{
    // Handlers run inside the emit and may set response to 0 to suppress the message box; with no
    // handler it stays 1 and the box appears.
    int response = 1;
    Q_EMIT Error(e.number(), e.description(), &response);
    if (response != 0)
        msgBox(window(), e.description());
}

// Catches DbError and nothing else; other exceptions pass through to the caller.
bool DataControl::guarded(const std::function<void()> &call)
{
    try {
        call();
        return true;
    } catch (const DbError &e) {
        raiseError(e);
        return false;
    }
}

bool DataControl::refresh()
{
    return guarded([this] {
        // A changed path drops the old record set and database before opening the new one. If that
        // open fails, m_db stays null, so the next refresh() tries again even with the same name.
        if (!m_db || m_openedPath != m_databaseName) {
            if (m_rs)
                m_rs->setListener(nullptr);
            m_rs.reset();
            m_db.reset();
            m_db = Database::open(m_databaseName);
            m_openedPath = m_databaseName;
        }
        // Opened into a local first: if this throws, the record set in m_rs and its listener stay
        // as they were.
        auto rs = Recordset::open(m_db, m_source, m_readInChunks ? Recordset::Reading::InChunks : Recordset::Reading::Whole);
        if (m_rs)
            m_rs->setListener(nullptr);
        m_rs = rs;
        // The listener is set before loading, and the controls are loaded before the signals, so
        // handlers find the new record already on display.
        m_rs->setListener(this);
        loadBound();
        updateButtons();
        Q_EMIT refreshed();
        Q_EMIT Reposition();
    });
}

// Binding the same control twice keeps one entry, so it is loaded and written once per pass.
void DataControl::bind(BoundControl *c)
{
    if (std::find(m_bound.begin(), m_bound.end(), c) == m_bound.end())
        m_bound.push_back(c);
}

void DataControl::unbind(BoundControl *c) { m_bound.erase(std::remove(m_bound.begin(), m_bound.end(), c), m_bound.end()); }

void DataControl::loadBound()
{
    Recordset &rs = recordset();
    for (BoundControl *c : m_bound)
        c->loadFrom(rs);
}

bool DataControl::updateRecord()
{
    return guarded([this] {
        Recordset &rs = recordset();
        // An edit or add already under way is carried on; edit() is called just when neither is
        // active.
        if (rs.editMode() == Recordset::EditNone)
            rs.edit();
        rs.update();
    });
}

// Next on the last of three records runs past the end, where m_atEnd silences Reposition, then
// moveLast() returns to record 3 with m_inNavigate silencing a second Validate. The form thus gets
// one Validate and one Reposition for the click.
void DataControl::navigate(int action)
{
    if (!m_rs || !isEnabled())
        return;
    guarded([&] {
        Recordset &rs = *m_rs;
        if (rs.loadedCount() == 0)
            return;
        switch (action) {
        case ActionMoveFirst:
            rs.moveFirst();
            break;
        case ActionMoveLast:
            rs.moveLast();
            break;
        case ActionMoveNext:
            m_atEnd = true;
            rs.moveNext();
            m_atEnd = false;
            if (rs.eof()) { // stays on the last record, as the arrows do
                m_inNavigate = true;
                rs.moveLast();
                m_inNavigate = false;
            }
            break;
        case ActionMovePrevious:
            m_atEnd = true;
            rs.movePrevious();
            m_atEnd = false;
            if (rs.bof()) {
                m_inNavigate = true;
                rs.moveFirst();
                m_inNavigate = false;
            }
            break;
        }
    });
    // Cleared again here because a DbError thrown during a move skips the resets inside the
    // switch, and a flag left set would silence later events.
    m_inNavigate = false;
    m_atEnd = false;
}

void DataControl::recordsetValidate(int action)
{
    if (m_inNavigate)
        return;
    // save reaches the handlers as 1 if at least one bound control is modified, otherwise 0.
    int save = 0;
    for (BoundControl *c : m_bound)
        if (c->isModified())
            save = 1;
    Q_EMIT Validate(action, &save);
}

void DataControl::recordsetReposition()
{
    // An arrow past either end comes back to the last (or first) record: the
    // moment in between, with no current record, is not reported.
    if (m_atEnd && m_rs && !m_rs->hasCurrent())
        return;
    // Controls load before Reposition is raised, so a handler reading them gets the new record's
    // values.
    loadBound();
    updateButtons();
    Q_EMIT Reposition();
}

void DataControl::recordsetWriteBound(Recordset &rs)
{
    for (BoundControl *c : m_bound)
        c->writeTo(rs);
}

void DataControl::recordsetRowsChanged() { Q_EMIT rowsChanged(); }

// Depends on having rows, not on the position: the arrows stay enabled on the first and last
// record, where navigate() handles the overrun.
void DataControl::updateButtons()
{
    const bool on = isEnabled() && m_rs && m_rs->loadedCount() > 0;
    for (auto *b : {m_first, m_prev, m_next, m_last})
        b->setEnabled(on);
}

void DataControl::changeEvent(QEvent *e)
{
    QFrame::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        updateButtons();
    if (e->type() == QEvent::FontChange)
        fitCaption();
}

} // namespace qm
