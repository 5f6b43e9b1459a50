#pragma once
// The command line every program of the suite shares: --help says what the
// program does and where it works, --version gives the suite's version, and
// anything unknown is refused with a message and a non-zero exit. With no
// arguments a program starts as it always has.
//
// Two steps, because a window program's QApplication needs a display and
// takes Qt's own options (-style, -platform ...) off the command line:
//
//     if (const auto done = qm::cli::answerEarly(argc, argv, info)) return *done;
//     QApplication app(argc, argv);
//     if (const auto done = qm::cli::refuseUnknown(info)) return *done;
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qm::cli {

// An option of the program's own beyond --help and --version: a plain switch.
struct Option {
    QString name; // without the leading dashes
    QString help;
};

struct Program {
    QString name;                // the program's file name
    QString summary;             // what it does, one line
    QList<Option> options = {};  // its own switches
    QString argument = {};       // the name of its one optional argument in the usage line, if it takes one
    bool usesDatabase = true;    // false: the help says nothing of the database and templates
    QString secondArgument = {}; // the usage name of an optional second argument, if it takes one
};

// The suite's version, as the build knows it.
QString version();

// The texts the two answers print.
QString helpText(const Program &program);
QString versionText(const Program &program);

// Answers --help (or -h) and --version from the raw command line before any
// application object exists, so both work without a display. Returns the
// exit code when it answered, nothing when the program goes on.
std::optional<int> answerEarly(int argc, char **argv, const Program &program);

// What is left of a command line once Qt took its own options.
struct Parsed {
    QStringList switches; // the program's own options that were given, by name
    QString argument;     // the one argument, when the program takes one
    QString second;       // the second argument, when the program takes one
};

// Checks the arguments after the program name. On anything the program does
// not know, `error` gets the message and nothing is returned.
std::optional<Parsed> parse(const QStringList &arguments, const Program &program, QString *error);

// After the application object exists: parses QCoreApplication::arguments(),
// answers --help/--version given among Qt options, and refuses the unknown
// with a message on the error output. Returns the exit code when the program
// should stop; `parsed` gets what was given otherwise.
std::optional<int> refuseUnknown(const Program &program, Parsed *parsed = nullptr);

} // namespace qm::cli
