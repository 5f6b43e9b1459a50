#pragma once
// The one statement type of the suite: prepared from fixed SQL text, values
// only ever bound, stepped row by row, reset for another run, and every
// failure a DbError. Record sets, the report runner, the batch jobs, makedb
// and compaction all run their SQL through it; it speaks to the database
// engine through the seam of backend.h only.
#include "backend.h"
#include "dberror.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace qm {

class Statement {
public:
    Statement() = default;
    explicit Statement(std::unique_ptr<backend::Cursor> cursor);
    Statement(Statement &&) noexcept = default;
    Statement &operator=(Statement &&) noexcept = default;
    ~Statement();

    bool isValid() const { return bool(m_c); }

    // Bound values, by place as in the SQL text (?1 is place 1). Binding a
    // statement that has run starts it afresh.
    void bindNull(int place);
    void bind(int place, qint64 v);
    void bind(int place, int v) { bind(place, qint64(v)); }
    void bind(int place, double v);
    void bind(int place, const QString &text);
    void bindUtf8(int place, QByteArrayView utf8);
    // A value by its kind: Null, a number as integer or real, a date as
    // YYYY-MM-DD, bytes as bytes, anything else as its text.
    void bind(int place, const QVariant &v);
    // The values to places 1, 2 ...; places beyond them are Null. As the Qt
    // drivers did, a null text, bytes or date given here is Null too (bind()
    // above stores a null text held in a QVariant as empty text).
    void bindAll(const QVariantList &values);

    // The next row: true while there is one. At the end the statement is
    // done (next() stays false) until it is bound or reset.
    bool next();
    // next(), and on a row the column's integer (the keys of many rows).
    bool nextInt64(qint64 &value, int column = 0);
    // Reads every row left, appending each one's integer in the column: a
    // whole key set at the cost of the bare engine. The statement is done then.
    void appendInt64s(QList<qint64> &out, int column = 0);
    // Runs the statement from its start to its end (a statement giving no
    // rows: an insert, an update, a delete).
    void run();
    // Runs it from the start to its first row, as exec() does: next() then
    // gives that row first.
    void start();
    // Back to the start, values kept.
    void reset();
    // Back to the start, values gone.
    void clear();

    int columnCount() const;
    QString columnName(int column) const;
    backend::ColumnKind kind(int column) const;
    bool isNull(int column) const;
    qint64 int64(int column) const;
    double number(int column) const; // empty reads as 0
    QString text(int column) const;  // empty reads as a null QString
    // The column's text as the engine holds it, valid until the next step.
    QByteArrayView utf8(int column) const;
    // As the Qt drivers give it: text as QString, numbers as qlonglong or
    // double, Null as a null QString.
    QVariant value(int column) const;

private:
    enum class State { Ready, FirstRow, Rows, Done };
    void restartIfRun();
    std::unique_ptr<backend::Cursor> m_c;
    State m_state = State::Ready;
};

} // namespace qm
