#include "boundcontrols.h"
#include "datacontrol.h"
#include "formats.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QLineEdit>

namespace qm {

BoundControl::~BoundControl()
{
    if (m_source)
        m_source->unbind(this);
}

void BoundControl::setDataSource(DataControl *dc, const QString &field)
{
    if (m_source)
        m_source->unbind(this);
    m_source = dc;
    m_field = field;
    if (dc)
        dc->bind(this);
}

// Changed since the record was shown, or given to it since: a control that
// wrote a value must write again, or a value typed back to what was shown at
// load would look unchanged and the record would keep the one written before.
bool BoundControl::mustWrite(const Recordset &rs, bool modified)
{
    if (!(modified || m_wrote || rs.editMode() == Recordset::EditAdd))
        return false;
    m_wrote = true;
    return true;
}

FieldType BoundControl::fieldType(const Recordset &rs) const
{
    if (rs.table())
        if (const FieldDef *f = rs.table()->field(m_field))
            return f->type;
    return FieldType::Text;
}

namespace {
QString fieldDisplayText(const QVariant &v, FieldType t)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (t == FieldType::Date) {
        const QString s = fmt::isoToShortDate(v.toString());
        return s.isEmpty() ? v.toString() : s;
    }
    if (t == FieldType::Number)
        return fmt::formatValue(v, fmt::GeneralNumber);
    return v.toString();
}
} // namespace

// ---- text box

BoundTextBox::BoundTextBox(QWidget *parent) : QLineEdit(parent) {}

void BoundTextBox::loadFrom(const Recordset &rs)
{
    setText(fieldDisplayText(rs.value(m_field), fieldType(rs)));
    m_loaded = text();
    m_wrote = false;
    setCursorPosition(0);
}

void BoundTextBox::writeTo(Recordset &rs)
{
    if (mustWrite(rs, isModified()))
        rs.setValueIfUnset(m_field, text());
}

void BoundTextBox::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    if (e->reason() != Qt::PopupFocusReason)
        Q_EMIT lostFocus();
}

// ---- masked edit box

MaskedEditBox::MaskedEditBox(QWidget *parent) : QLineEdit(parent) { setMaxLength(64); }

void MaskedEditBox::setFormat(const QString &f)
{
    m_format = f;
    if (m_exact.isValid())
        setValue(m_exact);
}

void MaskedEditBox::setValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        m_exact = QVariant();
        setText(QString());
    } else if (auto n = fmt::toNumber(v)) {
        m_exact = *n;
        setText(fmt::formatNumber(*n, m_format));
    } else {
        m_exact = QVariant();
        setText(v.toString());
    }
    m_exactText = text();
    m_loaded = text();
    m_retyped = false;
}

void MaskedEditBox::setNumber(double v) { setValue(v); }

void MaskedEditBox::loadFrom(const Recordset &rs)
{
    setValue(rs.value(m_field));
    m_wrote = false;
}

bool MaskedEditBox::isNumeric() const { return holdsExact() || fmt::isNumeric(text()); }

double MaskedEditBox::number() const
{
    if (holdsExact())
        return m_exact.toDouble();
    return fmt::toNumber(text()).value_or(0.0);
}

QVariant MaskedEditBox::value() const
{
    if (holdsExact())
        return m_exact;
    if (text().trimmed().isEmpty())
        return QVariant();
    if (auto n = fmt::toNumber(text()))
        return *n;
    return text();
}

fmt::NumberEntry MaskedEditBox::entry() const
{
    if (holdsExact())
        return {fmt::NumberEntry::Number, m_exact.toDouble()};
    return fmt::readNumberEntry(text());
}

void MaskedEditBox::writeTo(Recordset &rs)
{
    if (mustWrite(rs, isModified()))
        rs.setValueIfUnset(m_field, value());
}

void MaskedEditBox::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // Typed numbers take the display format when the box is left, unless the
    // formatted figure is longer than the box takes: cut short, it would show
    // another number, so the figure stays as typed. The number typed stays
    // behind the formatted text only while that text is shown, so a box
    // emptied or retyped later never gives it back.
    if (!holdsExact()) {
        if (auto n = fmt::toNumber(text())) {
            const QString formatted = fmt::formatNumber(*n, m_format);
            if (formatted.size() <= maxLength()) {
                m_exact = *n;
                setText(formatted);
                m_exactText = text();
                m_retyped = true; // a change even where the text looks as loaded
            }
        }
    }
    if (e->reason() != Qt::PopupFocusReason)
        Q_EMIT lostFocus();
}

// ---- combo

BoundCombo::BoundCombo(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(12);
    connect(this, &QComboBox::activated, this, [this](int) {
        if (!m_loading)
            Q_EMIT Click();
    });
}

void BoundCombo::setRowSource(DataControl *dc, const QString &listField, const QString &boundColumn)
{
    m_rowSource = dc;
    m_listField = listField;
    m_boundColumn = boundColumn.isEmpty() ? listField : boundColumn;
    if (dc)
        connect(dc, &DataControl::refreshed, this, &BoundCombo::reloadList);
}

void BoundCombo::reloadList()
{
    if (!m_rowSource)
        return;
    const QString keep = currentText();
    m_loading = true;
    clear();
    m_bookmarks.clear();
    m_boundValues.clear();
    Recordset &rs = m_rowSource->recordset();
    const int li = rs.fieldIndex(m_listField);
    const int bi = rs.fieldIndex(m_boundColumn);
    QStringList items;
    for (int i = 0; i < rs.recordCount(); ++i) {
        const QVector<QVariant> row = rs.rowAt(i);
        if (row.isEmpty())
            continue;
        items << (li >= 0 ? row[li].toString() : QString());
        m_boundValues << (bi >= 0 ? row[bi].toString() : QString());
        m_bookmarks << rs.bookmarkAt(i);
    }
    addItems(items);
    // The list may come after the record was shown: a text loaded from the
    // record is shown again through the new list (a bound column's value by
    // its list text), and the entry of the text shown is selected.
    const bool loaded = keep == m_loaded;
    QString shown = keep;
    if (loaded && m_boundColumn != m_listField && !keep.isEmpty()) {
        const int i = m_boundValues.indexOf(keep);
        if (i >= 0)
            shown = itemText(i);
    }
    if (shown.isEmpty()) {
        setCurrentIndex(-1);
        setEditText(shown);
    } else {
        setText(shown);
    }
    if (loaded)
        m_loaded = currentText();
    m_loading = false;
}

void BoundCombo::setText(const QString &t)
{
    m_loading = true;
    const int i = findText(t, Qt::MatchFixedString);
    setCurrentIndex(i);
    setEditText(t);
    m_loading = false;
}

void BoundCombo::loadFrom(const Recordset &rs)
{
    const QVariant v = rs.value(m_field);
    QString shown = v.isNull() ? QString() : v.toString();
    if (m_boundColumn != m_listField && !shown.isEmpty()) {
        const int i = m_boundValues.indexOf(shown);
        if (i >= 0)
            shown = itemText(i);
    }
    setText(shown);
    m_loaded = currentText();
    m_wrote = false;
}

Bookmark BoundCombo::selectedItem() const
{
    const int i = currentIndex();
    if (i < 0 || i >= m_bookmarks.size() || itemText(i) != currentText())
        return 0;
    return m_bookmarks[i];
}

Bookmark BoundCombo::itemOfText() const
{
    if (const Bookmark b = selectedItem())
        return b;
    const QString t = currentText();
    if (t.isEmpty())
        return 0;
    int i = findText(t, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i < 0)
        i = findText(t, Qt::MatchFixedString);
    return i >= 0 && i < m_bookmarks.size() ? m_bookmarks[i] : 0;
}

QString BoundCombo::boundText() const
{
    const int i = currentIndex();
    if (i < 0 || i >= m_boundValues.size() || itemText(i) != currentText())
        return {};
    return m_boundValues[i];
}

void BoundCombo::writeTo(Recordset &rs)
{
    if (!mustWrite(rs, isModified()))
        return;
    if (m_boundColumn != m_listField)
        rs.setValueIfUnset(m_field, boundText());
    else
        rs.setValueIfUnset(m_field, currentText());
}

void BoundCombo::focusOutEvent(QFocusEvent *e)
{
    QComboBox::focusOutEvent(e);
    // Dropping its own list moves the focus into the list: that is no leaving.
    const bool intoOwnList = view() && view()->isVisible();
    if (e->reason() != Qt::PopupFocusReason && !intoOwnList)
        Q_EMIT lostFocus();
}

} // namespace qm
