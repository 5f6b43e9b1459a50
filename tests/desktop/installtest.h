#pragma once
// What the install and package tests share: running a tool and reading what
// it printed.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace installtest {

struct Run {
    int exitCode = -1;
    QString out, err;
    QString both() const { return out + err; }
};

inline Run run(const QString &program, const QStringList &args,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
               const QString &workingFolder = QString(), int timeoutMs = 120000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    p.start(program, args);
    Run r;
    if (!p.waitForStarted(10000)) {
        r.err = QStringLiteral("%1 did not start: %2").arg(program, p.errorString());
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("%1 did not finish").arg(program);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// A tool from the system's path; empty when it is not installed.
inline QString tool(const char *name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

inline QStringList programs() { return QStringLiteral(QM_PROGRAMS).split(QLatin1Char(',')); }

// The programs that go into the suite's own folder rather than on the path.
inline QStringList programFolderPrograms()
{
    QStringList p = programs();
    p.removeAll(QStringLiteral("quillmark"));
    p.removeAll(QStringLiteral("makedb"));
    return p;
}

} // namespace installtest
