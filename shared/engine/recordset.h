#pragma once
// A dynaset over one record source: the set of rows (their keys) is fixed when
// it is opened, rows are read by key on demand, so a table of a million rows
// opens at once. Clones share the key set and move on their own.
#include "database.h"
#include "recordsource.h"
#include "schema.h"

#include <QBitArray>
#include <QVariant>
#include <QVector>
#include <memory>

namespace qm {

using Bookmark = qint64; // 0: none

// Data-control actions, as the Validate event reports them.
enum DataAction {
    ActionCancel = 0,
    ActionMoveFirst = 1,
    ActionMovePrevious = 2,
    ActionMoveNext = 3,
    ActionMoveLast = 4,
    ActionAddNew = 5,
    ActionUpdate = 6,
    ActionDelete = 7,
    ActionFind = 8,
    ActionBookmark = 9,
    ActionClose = 10,
    ActionUnload = 11
};

class Recordset;

// What a data control hears from the record set it owns.
class RecordsetListener {
public:
    virtual ~RecordsetListener() = default;
    virtual void recordsetValidate(int action) = 0;      // before the current record is left
    virtual void recordsetReposition() = 0;              // a new record is current
    virtual void recordsetWriteBound(Recordset &rs) = 0; // Update: bound controls give their values
    virtual void recordsetRowsChanged() = 0;             // rows added or removed
};

class Recordset {
public:
    enum EditMode { EditNone, EditInProgress, EditAdd };

    // An empty source gives an empty set (also without a database).
    // Reading in chunks: a set in table order reads only its first keys at
    // opening and the rest as it is used (the lists use this); otherwise the
    // whole key set is read at once, which keeps finds by key fast.
    enum class Reading { Whole, InChunks };
    static std::shared_ptr<Recordset> open(std::shared_ptr<Database> db, const RecordSource &source,
                                           Reading reading = Reading::Whole);
    ~Recordset();

    std::shared_ptr<Recordset> clone() const;
    const RecordSource &source() const { return m_source; }
    const TableDef *table() const { return m_table; }
    std::shared_ptr<Database> database() const { return m_db; }
    void setListener(RecordsetListener *l) { m_listener = l; }

    bool eof() const;
    bool bof() const;
    bool hasCurrent() const;
    // Moves read the record afresh; a row another program deleted since the
    // set was opened leaves the set and the move goes on past it. A move
    // beyond either end stays at EOF or BOF.
    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();
    int recordCount() const; // reads the whole set first
    // A set in table order is read in chunks: the rows read so far, whether
    // all are, and reading the next n (false when none came).
    int loadedCount() const;
    bool isComplete() const;
    bool fetchMore(int n);
    int absolutePosition() const; // 0-based; -1 when there is no current record
    void setAbsolutePosition(int pos);

    Bookmark bookmark() const; // throws when there is no current record
    void setBookmark(Bookmark b);
    Bookmark lastModified() const { return m_lastModified; }
    int positionOf(Bookmark b) const; // -1 when not in the set

    // Finds in the set's order; without a match the current record stays and
    // noMatch() is true.
    bool findFirst(const Condition &c);
    bool findNext(const Condition &c);
    bool findLast(const Condition &c);
    bool findPrevious(const Condition &c);
    bool noMatch() const { return m_noMatch; }
    bool isClosed() const { return m_closed; }

    // After AddNew and Update the record current before AddNew stays current
    // (when there was none, the new record becomes current) and
    // lastModified() is the new record. Update of an edited record is refused
    // with ErrWriteConflict / ErrRecordDeleted when another program changed
    // or deleted the row since it was read. After deleteRecord() there is no
    // current record: moveNext() goes to the record after the deleted one,
    // movePrevious() to the one before. After close() every change throws
    // ErrClosed; moves and reads find an empty set.
    void addNew();
    void edit();
    void setValue(const QString &field, const QVariant &value);
    // Sets the field only when the save routine has not set it already.
    void setValueIfUnset(const QString &field, const QVariant &value);
    void update();
    void cancelUpdate();
    void deleteRecord();
    void close();
    EditMode editMode() const { return m_editMode; }

    QVariant value(const QString &field) const; // null when empty or no current record
    QVariant value(int fieldIndex) const;
    QStringList fieldNames() const;
    int fieldIndex(const QString &field) const;

    // Row values by position, read in pages; empty when the row is gone.
    QVector<QVariant> rowAt(int pos) const;
    Bookmark bookmarkAt(int pos) const;

private:
    struct Keyset;
    enum class Direction { Forward, Backward, Exact };
    Recordset() = default;
    void loadKeyset(Reading reading);
    void syncPosition() const;
    void positionAt(int pos, int action, bool notify = true, Direction dir = Direction::Forward);
    QVector<QVariant> fetchRow(qint64 id) const;
    void fetchPage(int pos) const;
    void validate(int action);
    void reposition();
    QVariant convertForField(const FieldDef &f, const QVariant &v) const;
    std::vector<qint64> findMatches(const Condition &c) const;
    std::vector<int> positionsOf(const std::vector<qint64> &ids) const;
    bool findBy(const Condition &c, int action);
    void requireCurrent(const char *where) const;
    void requireOpen(const char *where) const;
    void storeRecord();

    std::shared_ptr<Database> m_db;
    RecordSource m_source;
    const TableDef *m_table = nullptr;
    std::shared_ptr<Keyset> m_keys;
    RecordsetListener *m_listener = nullptr;

    mutable int m_pos = -1; // -1 BOF, size EOF
    mutable quint64 m_posVersion = 0;
    qint64 m_currentId = 0;
    mutable bool m_currentDeleted = false; // deleted here or through another cursor
    mutable QVector<QVariant> m_current;   // values as read when the record became current

    EditMode m_editMode = EditNone;
    QVector<QVariant> m_buffer;
    QBitArray m_set;
    int m_posBeforeAdd = -1;
    Bookmark m_lastModified = 0;
    bool m_noMatch = false;
    bool m_closed = false;
};

} // namespace qm
