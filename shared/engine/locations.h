#pragma once
// Where the suite finds its programs and its read-only files. The working
// folder always comes first, as it always has, so a source tree, run/ or a
// business's own folder behave as before; an installed suite then finds the
// rest from where its own executables sit:
//
//     <prefix>/bin/quillmark               the main menu (and makedb)
//     <prefix>/libexec/quillmark/...       every other program, found before
//                                          anything of that name beside the menu
//     <prefix>/share/quillmark/...         report templates and the help file
#include <QString>
#include <QStringList>

namespace qm::install {

// The installed folders that belong to an executable in `executableFolder`:
// empty strings when that folder is not the bin or the program folder of an
// installed layout.
struct Layout {
    QString programs; // <prefix>/libexec/quillmark
    QString data;     // <prefix>/share/quillmark
};
Layout layoutOf(const QString &executableFolder);

// The folders the launcher looks in for a program, in order: the working
// folder, the installed program folder, the folder of the running executable.
QStringList programFolders(const QString &workingFolder, const QString &executableFolder);

// The program `name` from the first of those folders that holds it as an
// executable file; the working folder's path when none does, so that a start
// fails there as it always did.
QString findProgram(const QString &name, const QString &workingFolder, const QString &executableFolder);
QString findProgram(const QString &name); // from the current folder and the running executable

// A report template or the help file: the working folder's copy when there is
// one (so a business may keep its own), else the installed one; the working
// folder's path when neither exists, so the message names the file there.
QString findDataFile(const QString &name, const QString &workingFolder, const QString &executableFolder);
QString findDataFile(const QString &name);

// The per-user folder the suite works in when started from the desktop: the
// desktop's standard data location joined with "quillmark".
QString userDataFolder();

} // namespace qm::install
