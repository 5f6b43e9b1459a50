/*
 * Checks produced bytes against a stored file and hands back an empty string for a match, or else
 * a message, which for unequal contents shows the first line that differs. The bytes are compared
 * raw and decoded only for that message. With QM_UPDATE_GOLDEN set to 1 the stored file is
 * overwritten and success is returned without comparing anything.
 */
#include "golden.h"

#include <QDir>
#include <QFile>
#include <QList>

namespace qmtest {

namespace {
QString expectedDir() { return QStringLiteral(QM_SOURCE_DIR "/tests/reports-engine/expected"); }

// Invalid UTF-8 turns into replacement characters here, so two lines that differ in their bytes
// may print alike.
QString printable(const QByteArray &line)
{
    QString s = QString::fromUtf8(line);
    s.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    s.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    s.replace(QLatin1Char('\f'), QStringLiteral("\\f"));
    return s;
}
} // namespace

QString compareGolden(const QString &name, const QByteArray &actual)
{
    const QString path = QDir(expectedDir()).filePath(name);
    if (qEnvironmentVariable("QM_UPDATE_GOLDEN") == QLatin1String("1")) {
        QDir().mkpath(expectedDir());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(actual) != actual.size())
            return QStringLiteral("could not write the expected file %1").arg(path);
        return {};
    }
    QFile f(path);
    if (!f.exists())
        return QStringLiteral(
                   "the expected file %1 is missing (run the test with QM_UPDATE_GOLDEN=1 to write it, then review it)")
            .arg(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("the expected file %1 cannot be read").arg(path);
    const QByteArray expected = f.readAll();
    if (expected == actual)
        return {};
    // Show the first line that differs, with line endings visible.
    const QList<QByteArray> e = expected.split('\n'), a = actual.split('\n');
    for (qsizetype i = 0; i < std::max(e.size(), a.size()); ++i) {
        const QByteArray el = e.value(i), al = a.value(i);
        if (el != al || i >= e.size() || i >= a.size())
            return QStringLiteral("%1 differs at line %2:\n  expected: %3\n  actual:   %4")
                .arg(name)
                .arg(i + 1)
                .arg(i < e.size() ? printable(el) : QStringLiteral("(end of file)"),
                     i < a.size() ? printable(al) : QStringLiteral("(end of file)"));
    }
    return QStringLiteral("%1 differs").arg(name);
}

} // namespace qmtest
