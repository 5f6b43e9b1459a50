#pragma once
// The data control: owns one record set made from DatabaseName and
// RecordSource, feeds the controls bound to it, and raises Validate before the
// current record is left, Reposition after, and Error when the engine fails.
// Visible, it is the navigation bar (first, previous, next, last, caption).
#include "recordset.h"

#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QToolButton;

namespace qm {

class BoundControl;

class DataControl : public QFrame, private RecordsetListener {
    Q_OBJECT
public:
    explicit DataControl(QWidget *parent = nullptr);
    ~DataControl() override;

    void setDatabaseName(const QString &path) { m_databaseName = path; }
    QString databaseName() const { return m_databaseName; }
    void setRecordSource(const RecordSource &source) { m_source = source; }
    RecordSource recordSource() const { return m_source; }
    void setReadOnly(bool ro) { m_readOnly = ro; }
    // A control that feeds a list reads its rows in chunks as they are shown.
    void setReadInChunks(bool on) { m_readInChunks = on; }

    // Re-opens the record set from DatabaseName and RecordSource and makes its
    // first record current. Engine errors go to the Error event; false then.
    bool refresh();
    // The record set; an empty one before the first refresh.
    Recordset &recordset();
    std::shared_ptr<Database> database() const { return m_db; }
    bool isOpen() const { return m_rs != nullptr; }

    void setCaption(const QString &c);
    QString caption() const;
    // Writes the bound controls into the current record without moving.
    bool updateRecord();

    void bind(BoundControl *c);
    void unbind(BoundControl *c);
    // Reloads every bound control from the current record.
    void loadBound();

    // Runs an engine call; a DbError raises the Error event. False on error.
    bool guarded(const std::function<void()> &call);
    // Raises the Error event for an error met elsewhere.
    void raiseError(const DbError &e);

    // Navigation as the arrows do it (first, previous, next, last).
    void navigate(int action);

Q_SIGNALS:
    void Validate(int action, int *save);
    void Reposition();
    void Error(int dataErr, const QString &description, int *response);
    void refreshed();
    void rowsChanged();

protected:
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void recordsetValidate(int action) override;
    void recordsetReposition() override;
    void recordsetWriteBound(Recordset &rs) override;
    void recordsetRowsChanged() override;
    void updateButtons();
    void fitCaption();

    QString m_databaseName;
    RecordSource m_source;
    bool m_readOnly = false;
    bool m_readInChunks = false;
    std::shared_ptr<Database> m_db;
    QString m_openedPath;
    std::shared_ptr<Recordset> m_rs;
    std::shared_ptr<Recordset> m_empty;
    std::vector<BoundControl *> m_bound;
    bool m_inNavigate = false;
    bool m_atEnd = false;
    QLabel *m_caption;
    QToolButton *m_first, *m_prev, *m_next, *m_last;
};

} // namespace qm
