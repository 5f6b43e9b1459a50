#pragma once
// The one error type of the engine layer: an error number and a description in
// the suite's own words, plus where it happened. Forms show description() after
// "Data error:".
#include <QString>
#include <stdexcept>

namespace qm {

enum ErrorNumber {
    ErrFileNotFound = 3024,    // the database file does not exist
    ErrNotADatabase = 3343,    // not a database of this suite / damaged
    ErrLocked = 3260,          // another program holds a lock too long
    ErrCompacting = 3356,      // the file is being compacted
    ErrDuplicateKey = 3022,    // a unique key refused the value
    ErrRecordDeleted = 3167,   // the row was deleted since it was read
    ErrWriteConflict = 3197,   // the row was changed by another program
    ErrNoCurrentRecord = 3021, // no current record
    ErrTooLong = 3163,         // text wider than its field
    ErrConversion = 3421,      // value of the wrong kind for its field
    ErrReadOnly = 3027,        // database or file is read-only
    ErrDiskFull = 3035,        // no space left
    ErrIo = 3043,              // disk error
    ErrUnknownField = 3265,    // no such field / table
    ErrNotEditing = 3020,      // Update without Edit/AddNew
    ErrFileExists = 3204,      // a new database would overwrite a file
    ErrClosed = 3420,          // the record set was closed
    ErrInnerFailed = 3034,     // an inner step of a transaction failed; rolled back
    ErrInterrupted = 3059,     // the work was stopped before it ended
    ErrConnection = 3151,      // the database server cannot be reached or refused the connection
    ErrEngine = 3000           // anything else the engine reports
};

class DbError : public std::runtime_error {
public:
    DbError(int number, const QString &description, const QString &where = {});
    int number() const { return m_number; }
    QString description() const { return m_description; }
    QString where() const { return m_where; }
    // The database engine's own text of the failure, when it gave one.
    QString engineText() const { return m_engineText; }
    DbError &withEngineText(const QString &text)
    {
        m_engineText = text;
        return *this;
    }

private:
    int m_number;
    QString m_description;
    QString m_where;
    QString m_engineText;
};

} // namespace qm
