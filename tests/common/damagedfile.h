#pragma once
// A database file damaged the way a misdirected write damages one.
#include "database.h"

#include "statement.h"
#include <QFile>
#include <QStringList>
#include <QtGlobal>

namespace qmtest {

inline quint32 be32(const QByteArray &b, qint64 at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData() + at);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// Damages the closed database at `path` as a misdirected write does: the
// first leaf page of the table is overwritten by a copy of the second, so the
// rows on it are gone from the table while its index still lists them.
// Returns how many rows were on the lost page (0: not damaged).
inline int damageFirstPageOf(const QString &path, const QString &table = QStringLiteral("POHDR"))
{
    constexpr int lost = 0;
    int root = 0;
    {
        auto db = qm::Database::open(path);
        auto q = db->exec(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = ?"), {table}, "test");
        root = q.next() ? q.value(0).toInt() : 0;
    }
    QByteArray b;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return lost;
        b = f.readAll();
    }
    const int pageSize = (quint8(b[16]) << 8) | quint8(b[17]);
    const qint64 rootAt = qint64(root - 1) * pageSize;
    if (quint8(b[rootAt]) != 0x05) {
        qWarning("%s has a single page; the fixture needs more rows", qPrintable(table));
        return lost;
    }
    const auto child = [&](int cell) {
        const int ptr = (quint8(b[rootAt + 12 + 2 * cell]) << 8) | quint8(b[rootAt + 13 + 2 * cell]);
        return int(be32(b, rootAt + ptr));
    };
    const qint64 first = qint64(child(0) - 1) * pageSize;
    const qint64 second = qint64(child(1) - 1) * pageSize;
    const int n = (quint8(b[first + 3]) << 8) | quint8(b[first + 4]); // the page's cell count
    b.replace(first, pageSize, b.mid(second, pageSize));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(b);
    return n;
}

} // namespace qmtest
