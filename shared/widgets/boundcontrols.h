#pragma once
// Controls bound to a field of a data control's current record: the text box,
// the masked edit box (a number box with a display format) and the combo whose
// list comes from another data control.
#include "datacontrol.h"
#include "formats.h"
#include "recordset.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace qm {

class DataControl;

class BoundControl {
public:
    virtual ~BoundControl();
    void setDataSource(DataControl *dc, const QString &field);
    DataControl *dataSource() const { return m_source; }
    QString dataField() const { return m_field; }
    virtual void loadFrom(const Recordset &rs) = 0;
    // Writes the control's value when it differs from what was loaded, unless
    // the save routine set the field itself.
    virtual void writeTo(Recordset &rs) = 0;
    virtual bool isModified() const = 0;
    void detach() { m_source = nullptr; }

protected:
    FieldType fieldType(const Recordset &rs) const;
    bool mustWrite(const Recordset &rs, bool modified);
    DataControl *m_source = nullptr;
    QString m_field;
    bool m_wrote = false; // gave its value to the record since it was loaded
};

class BoundTextBox : public QLineEdit, public BoundControl {
    Q_OBJECT
public:
    explicit BoundTextBox(QWidget *parent = nullptr);
    void loadFrom(const Recordset &rs) override;
    void writeTo(Recordset &rs) override;
    bool isModified() const override { return text() != m_loaded; }

Q_SIGNALS:
    void lostFocus();

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    QString m_loaded;
};

// Shows a number by its display format and gives back the number: the exact
// value behind the text while the text is the one shown for it, else the
// number typed (an emptied box holds no number, whatever it held before).
class MaskedEditBox : public QLineEdit, public BoundControl {
    Q_OBJECT
public:
    explicit MaskedEditBox(QWidget *parent = nullptr);
    void setFormat(const QString &f);
    QString format() const { return m_format; }
    void loadFrom(const Recordset &rs) override;
    void writeTo(Recordset &rs) override;
    bool isModified() const override { return text() != m_loaded || m_retyped; }

    void setNumber(double v);         // shows v by the format, keeps it exactly
    void setValue(const QVariant &v); // null shows as empty
    bool isNumeric() const;
    double number() const;          // 0 when not numeric
    QVariant value() const;         // the number, the text typed, or null
    fmt::NumberEntry entry() const; // empty, the number (exact as shown), or refused

Q_SIGNALS:
    void lostFocus();

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    bool holdsExact() const { return m_exact.isValid() && text() == m_exactText; }

    QString m_format;
    QVariant m_exact;       // the number behind m_exactText
    QString m_exactText;    // the text shown for m_exact
    QString m_loaded;       // the text as loaded or set by the program
    bool m_retyped = false; // a typed number took the format since then
};

// An editable combo whose list is the ListField of a row source; its text is
// bound to DataField of a data source (BoundColumn gives the stored value when
// it differs from the shown list field).
class BoundCombo : public QComboBox, public BoundControl {
    Q_OBJECT
public:
    explicit BoundCombo(QWidget *parent = nullptr);
    void setRowSource(DataControl *dc, const QString &listField, const QString &boundColumn = {});
    void reloadList();
    void loadFrom(const Recordset &rs) override;
    void writeTo(Recordset &rs) override;
    bool isModified() const override { return text() != m_loaded; }

    QString text() const { return currentText(); }
    void setText(const QString &t);
    // The list's selected row as a bookmark of the row source's record set;
    // 0 when no entry is selected (a typed text that is not in the list).
    Bookmark selectedItem() const;
    // The list entry whose text is the combo's text, whichever entry the list
    // has selected: the selected one if it matches, else the first with the
    // very same text, else the first that differs only in letter case; 0 when
    // the text is in no entry.
    Bookmark itemOfText() const;
    QString boundText() const; // the BoundColumn value of the selected row

Q_SIGNALS:
    void Click();
    void lostFocus();

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    QPointer<DataControl> m_rowSource;
    QString m_listField, m_boundColumn;
    QVector<Bookmark> m_bookmarks;
    QStringList m_boundValues;
    QString m_loaded;
    bool m_loading = false;
};

} // namespace qm
