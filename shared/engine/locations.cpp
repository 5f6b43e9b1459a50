#include "locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qm::install {

namespace {

// The install rules' folders relative to the prefix, as the build set them.
const QString BinDir = QStringLiteral(QM_INSTALL_BINDIR);
const QString ProgramDir = QStringLiteral(QM_INSTALL_PROGRAMDIR);
const QString DataDir = QStringLiteral(QM_INSTALL_DATADIR);

// The prefix when `folder` is <prefix>/<relative>; empty otherwise.
QString prefixBelow(const QString &folder, const QString &relative)
{
    const QString tail = QLatin1Char('/') + QDir::cleanPath(relative);
    if (!folder.endsWith(tail))
        return QString();
    const QString prefix = folder.left(folder.size() - tail.size());
    return prefix.isEmpty() ? QStringLiteral("/") : prefix;
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo fi(path);
    return fi.isFile() && fi.isExecutable();
}

} // namespace

Layout layoutOf(const QString &executableFolder)
{
    if (executableFolder.isEmpty())
        return {};
    const QString folder = QDir::cleanPath(QDir(executableFolder).absolutePath());
    QString prefix = prefixBelow(folder, ProgramDir);
    if (prefix.isEmpty())
        prefix = prefixBelow(folder, BinDir);
    if (prefix.isEmpty())
        return {};
    const QDir p(prefix);
    return {QDir::cleanPath(p.filePath(ProgramDir)), QDir::cleanPath(p.filePath(DataDir))};
}

QStringList programFolders(const QString &workingFolder, const QString &executableFolder)
{
    QStringList folders;
    // The installed program folder comes before the executable's own: beside
    // an installed menu is the shared bin folder, where a program of another
    // package may carry a short name such as purge or price.
    for (const QString &f : {workingFolder, layoutOf(executableFolder).programs, executableFolder}) {
        if (f.isEmpty())
            continue;
        const QString clean = QDir::cleanPath(QDir(f).absolutePath());
        if (!folders.contains(clean))
            folders.append(clean);
    }
    return folders;
}

QString findProgram(const QString &name, const QString &workingFolder, const QString &executableFolder)
{
    // A name that is not a plain file name is never looked for anywhere else.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return QDir(workingFolder).filePath(name);
    for (const QString &folder : programFolders(workingFolder, executableFolder)) {
        const QString path = QDir(folder).filePath(name);
        if (isExecutableFile(path))
            return path;
    }
    return QDir(workingFolder).filePath(name);
}

QString findProgram(const QString &name)
{
    return findProgram(name, QDir::currentPath(), QCoreApplication::applicationDirPath());
}

QString findDataFile(const QString &name, const QString &workingFolder, const QString &executableFolder)
{
    const QString here = QDir(workingFolder).filePath(name);
    if (QFileInfo::exists(here) || name.contains(QLatin1Char('/')))
        return here;
    const QString data = layoutOf(executableFolder).data;
    if (!data.isEmpty()) {
        const QString installed = QDir(data).filePath(name);
        if (QFileInfo(installed).isFile())
            return installed;
    }
    return here;
}

QString findDataFile(const QString &name)
{
    return findDataFile(name, QDir::currentPath(), QCoreApplication::applicationDirPath());
}

QString userDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("quillmark"));
}

} // namespace qm::install
