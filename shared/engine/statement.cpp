/*
 * Runs one prepared statement through a cursor of the engine seam and keeps a small state so that
 * callers need not reset it themselves. Binding or running a used statement first takes it back to
 * Ready; stepping leads through Rows to Done, where it stays until the next bind, run or reset.
 * start() steps once ahead and parks on FirstRow, and the next read hands out that row without
 * stepping. At the end or on an error the cursor is reset at once, so a finished statement holds
 * no read lock in the engine.
 */
#include "statement.h"

#include <QDate>

namespace qm {

Statement::Statement(std::unique_ptr<backend::Cursor> cursor) : m_c(std::move(cursor)) {}

Statement::~Statement() = default;

// SQLite refuses to bind to a statement that has been stepped and not reset. A row parked by
// start() is given up here too.
void Statement::restartIfRun()
{
    if (m_state != State::Ready) {
        m_c->reset();
        m_state = State::Ready;
    }
}

void Statement::bindNull(int place)
{
    restartIfRun();
    m_c->bindNull(place);
}

void Statement::bind(int place, qint64 v)
{
    restartIfRun();
    m_c->bindInt64(place, v);
}

void Statement::bind(int place, double v)
{
    restartIfRun();
    m_c->bindDouble(place, v);
}

void Statement::bind(int place, const QString &text)
{
    restartIfRun();
    // Null and empty text stay apart: QString() is stored as Null, QString("") as an empty text.
    if (text.isNull()) {
        m_c->bindNull(place);
        return;
    }
    const QByteArray b = text.toUtf8();
    m_c->bindText(place, b);
}

void Statement::bindUtf8(int place, QByteArrayView utf8)
{
    restartIfRun();
    m_c->bindText(place, utf8);
}

void Statement::bind(int place, const QVariant &v)
{
    restartIfRun();
    // QVariant::isNull() does not look into the value it holds, so a null QString inside one
    // passes this test and is stored as empty text.
    if (!v.isValid() || v.isNull()) {
        m_c->bindNull(place);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        m_c->bindDouble(place, v.toDouble());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        m_c->bindInt64(place, v.toLongLong());
        break;
    case QMetaType::Bool:
        m_c->bindInt64(place, v.toBool() ? 1 : 0);
        break;
    case QMetaType::QDate:
        m_c->bindText(place, v.toDate().toString(Qt::ISODate).toUtf8());
        break;
    case QMetaType::QByteArray:
        m_c->bindBlob(place, v.toByteArray());
        break;
    default:
        m_c->bindText(place, v.toString().toUtf8());
    }
}

void Statement::bindAll(const QVariantList &values)
{
    restartIfRun();
    // A reset keeps old values, so they are cleared first: with three places and two values, place
    // 3 becomes Null instead of keeping its value from the last run.
    m_c->clearBindings();
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        bool null = false;
        // Looks inside the variant for the three types that have a null of their own, which bind()
        // would not store as Null.
        switch (v.typeId()) {
        case QMetaType::QString:
            null = v.toString().isNull();
            break;
        case QMetaType::QByteArray:
            null = v.toByteArray().isNull();
            break;
        case QMetaType::QDate:
            null = v.toDate().isNull();
            break;
        default:
            break;
        }
        if (null)
            m_c->bindNull(i + 1);
        else
            bind(i + 1, v);
    }
}

bool Statement::next()
{
    switch (m_state) {
    case State::Done:
        return false;
    case State::FirstRow:
        // The cursor already stands on this row; stepping again would lose it.
        m_state = State::Rows;
        return true;
    case State::Ready:
    case State::Rows:
        break;
    }
    bool row = false;
    try {
        row = m_c->step();
    } catch (...) {
        // Marked Done before the error goes on, so a further next() gives false instead of running
        // the statement again.
        m_c->reset();
        m_state = State::Done;
        throw;
    }
    if (row) {
        m_state = State::Rows;
        return true;
    }
    // Frees the engine's locks at once. Since SQLite would start over at the next step, the Done
    // state is what keeps next() false.
    m_c->reset();
    m_state = State::Done;
    return false;
}

bool Statement::nextInt64(qint64 &value, int column)
{
    if (m_state == State::FirstRow) {
        m_state = State::Rows;
        value = m_c->columnInt64(column);
        return true;
    }
    if (m_state == State::Done)
        return false;
    bool row = false;
    try {
        row = m_c->stepInt64(column, value);
    } catch (...) {
        m_c->reset();
        m_state = State::Done;
        throw;
    }
    if (row) {
        m_state = State::Rows;
        return true;
    }
    m_c->reset();
    m_state = State::Done;
    return false;
}

void Statement::appendInt64s(QList<qint64> &out, int column)
{
    qint64 first = 0;
    // Only a row parked by start() is added here. A row already handed out by next() is not added
    // again; reading goes on with the one after it.
    if (m_state == State::FirstRow && nextInt64(first, column))
        out.append(first);
    if (m_state == State::Done)
        return;
    try {
        m_c->appendInt64s(column, out);
    } catch (...) {
        m_c->reset();
        m_state = State::Done;
        throw;
    }
    m_c->reset();
    m_state = State::Done;
}

void Statement::run()
{
    restartIfRun();
    while (next()) {}
}

void Statement::start()
{
    // A run that gives no row is already Done after next(), so FirstRow is set only when a row is
    // really waiting.
    restartIfRun();
    if (next())
        m_state = State::FirstRow;
}

void Statement::reset()
{
    m_c->reset();
    m_state = State::Ready;
}

void Statement::clear()
{
    reset();
    m_c->clearBindings();
}

int Statement::columnCount() const { return m_c->columnCount(); }

QString Statement::columnName(int column) const { return m_c->columnName(column); }

backend::ColumnKind Statement::kind(int column) const { return m_c->columnKind(column); }

bool Statement::isNull(int column) const { return m_c->columnKind(column) == backend::ColumnKind::Null; }

qint64 Statement::int64(int column) const { return m_c->columnInt64(column); }

double Statement::number(int column) const { return m_c->columnDouble(column); }

QString Statement::text(int column) const
{
    // Keeps Null apart from an empty text, which comes back as an empty QString that is not null.
    if (isNull(column))
        return {};
    return QString::fromUtf8(m_c->columnText(column));
}

QByteArrayView Statement::utf8(int column) const { return m_c->columnText(column); }

QVariant Statement::value(int column) const
{
    switch (m_c->columnKind(column)) {
    case backend::ColumnKind::Integer:
        return QVariant(qlonglong(m_c->columnInt64(column)));
    case backend::ColumnKind::Real:
        return QVariant(m_c->columnDouble(column));
    case backend::ColumnKind::Text:
        return QVariant(QString::fromUtf8(m_c->columnText(column)));
    case backend::ColumnKind::Blob: {
        // The view ends with the next step, so the bytes are copied into an array of their own.
        const QByteArrayView b = m_c->columnBlob(column);
        return QVariant(QByteArray(b.data(), b.size()));
    }
    case backend::ColumnKind::Null:
        break;
    }
    // A null that still has the type QString, not an invalid QVariant.
    return QVariant(QMetaType::fromType<QString>());
}

} // namespace qm
