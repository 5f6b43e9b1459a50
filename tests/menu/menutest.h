#pragma once
// What the menu tests share: another program holding the database open, and
// file helpers.
#include "database.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <memory>

namespace menutest {

// A second process of the suite with the database open, until destroyed.
class DbHolder {
public:
    explicit DbHolder(const QString &dbPath)
    {
        m_process.setProgram(QStringLiteral(MENU_DBHOLDER));
        m_process.setArguments({dbPath});
        m_process.start();
    }
    // True once the other process has the database open.
    bool waitUntilOpen()
    {
        if (!m_process.waitForStarted(5000))
            return false;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(5000))
                return false;
        }
        return m_process.readLine().trimmed() == "open";
    }
    ~DbHolder()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }

private:
    QProcess m_process;
};

inline QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(f.errorString()));
    f.write(content);
}

} // namespace menutest
