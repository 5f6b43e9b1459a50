/*
 * Answers --help and --version and refuses unknown arguments, in two passes over the command line.
 * answerEarly works on the raw argv before an application object exists, steps over the options Qt
 * will take and hands the rest to parse. refuseUnknown runs the same checks on
 * QCoreApplication::arguments() afterwards and can pass the parsed result to the caller. Both
 * return 0 after help or version, 2 after a refusal printed on stderr, and nothing when the
 * program goes on. parse itself prints nothing; it only fills in the message.
 */
#include "commandline.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace qm::cli {

namespace {

bool isHelp(const QString &a) { return a == QLatin1String("--help") || a == QLatin1String("-h"); }
bool isVersion(const QString &a) { return a == QLatin1String("--version"); }

// Qt's own options, which QApplication takes off the command line: those that
// take a value and the plain switches. Known here so that a program refuses
// anything else before it needs a display.
const char *const QtValueOptions[] = {"platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
                                      "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
                                      "style",       "stylesheet",         "qmljsdebugger"};
const char *const QtSwitches[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// How many arguments from `i` on are one of Qt's own options; 0 when none.
int qtOptionLength(const QStringList &args, qsizetype i)
{
    QString a = args.at(i);
    if (!a.startsWith(QLatin1Char('-')))
        return 0;
    // One or two leading dashes are dropped, so -style and --style are looked up under the same
    // name.
    a.remove(0, a.startsWith(QLatin1String("--")) ? 2 : 1);
    // A value may be attached: -style=fusion gives eq 5 and the name style, and counts as one
    // argument, while -style fusion counts as two.
    const qsizetype eq = a.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? a : a.left(eq);
    for (const char *o : QtValueOptions) {
        // Without an attached value the next argument belongs to the option. When the option comes
        // last the length is 1, so the caller's index never passes the end of the list.
        if (name == QLatin1String(o))
            return eq < 0 && i + 1 < args.size() ? 2 : 1;
    }
    for (const char *o : QtSwitches) {
        // A switch with a value attached, such as -sync=1, is no match, so it is left for parse to
        // judge.
        if (eq < 0 && name == QLatin1String(o))
            return 1;
    }
    return 0;
}

void print(std::FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

} // namespace

QString version() { return QStringLiteral(QM_VERSION); }

QString helpText(const Program &program)
{
    QString usage = QStringLiteral("Usage: %1 [--help] [--version]").arg(program.name);
    for (const Option &o : program.options)
        usage += QStringLiteral(" [--%1]").arg(o.name);
    if (!program.argument.isEmpty())
        usage += QStringLiteral(" [%1]").arg(program.argument);
    if (!program.secondArgument.isEmpty())
        usage += QStringLiteral(" [%1]").arg(program.secondArgument);

    QString text = usage + QLatin1Char('\n') + program.summary + QLatin1String("\n\n");
    if (program.usesDatabase)
        text += QStringLiteral("It works on the order database orders.mdb in the current working folder, or,\n"
                               "when that folder holds orders.conn, on the server database it names.\n"
                               "Report templates and the help file are looked up there first, then in the\n"
                               "suite's installed data folder.\n\n");
    text += QStringLiteral("Options:\n");
    QList<QPair<QString, QString>> rows = {{QStringLiteral("-h, --help"), QStringLiteral("show this help and exit")},
                                           {QStringLiteral("--version"), QStringLiteral("show the version and exit")}};
    for (const Option &o : program.options)
        rows.append({QStringLiteral("--") + o.name, o.help});
    // The names are padded to 14 characters to line up the help texts; a longer name is not cut,
    // it only pushes its own text to the right.
    for (const auto &[name, help] : rows)
        text += QStringLiteral("  %1  %2\n").arg(name.leftJustified(14), help);
    return text;
}

QString versionText(const Program &program) { return QStringLiteral("%1 (Quillmark) %2\n").arg(program.name, version()); }

// --help or --version among the arguments (before a "--"): answered, exit 0.
static std::optional<int> answerHelpOrVersion(const QStringList &arguments, const Program &program)
{
    // The first match decides: --version --help prints the version only.
    for (const QString &a : arguments) {
        if (a == QLatin1String("--"))
            break;
        if (isHelp(a)) {
            print(stdout, helpText(program));
            return 0;
        }
        if (isVersion(a)) {
            print(stdout, versionText(program));
            return 0;
        }
    }
    return std::nullopt;
}

std::optional<int> answerEarly(int argc, char **argv, const Program &program)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (const auto answered = answerHelpOrVersion(args, program))
        return answered;
    // What Qt will not take must be the program's own; the rest is refused
    // here, where no display is needed yet.
    QStringList own;
    for (qsizetype i = 0; i < args.size();) {
        // The "--" is passed on together with what follows it, because parse needs it to take
        // later arguments that begin with a dash as plain ones.
        if (args.at(i) == QLatin1String("--")) {
            own += args.mid(i);
            break;
        }
        // The program's own options are looked up first, so that one sharing its name with a Qt
        // option that takes a value does not swallow the argument after it.
        const bool ownOption = std::any_of(program.options.cbegin(), program.options.cend(),
                                           [&](const Option &o) { return args.at(i) == QLatin1String("--") + o.name; });
        const int qt = ownOption ? 0 : qtOptionLength(args, i);
        if (qt == 0)
            own.append(args.at(i));
        // For -platform offscreen orders the first step is 2, so only orders reaches `own`.
        i += qt == 0 ? 1 : qt;
    }
    QString error;
    // Only acceptance counts here, so the parsed result is dropped; refuseUnknown parses again
    // once Qt has taken its options away.
    if (!parse(own, program, &error)) {
        print(stderr, error);
        return 2;
    }
    return std::nullopt;
}

std::optional<Parsed> parse(const QStringList &arguments, const Program &program, QString *error)
{
    Parsed parsed;
    // Flags mark what was given, not the strings, because an empty argument ("") also takes up its
    // place.
    bool argumentGiven = false;
    bool secondGiven = false;
    bool optionsEnded = false;
    const QString tryHelp = QStringLiteral("Try '%1 --help'.").arg(program.name);
    for (const QString &a : arguments) {
        if (!optionsEnded && a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is no option and goes on to the plain arguments below.
        if (!optionsEnded && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            bool known = false;
            for (const Option &o : program.options) {
                if (a == QLatin1String("--") + o.name) {
                    if (!parsed.switches.contains(o.name))
                        parsed.switches.append(o.name);
                    known = true;
                }
            }
            if (!known) {
                if (error)
                    *error = QStringLiteral("%1: unknown option '%2'.\n%3\n").arg(program.name, a, tryHelp);
                return std::nullopt;
            }
            continue;
        }
        // This has to come before the refusal below. When the program names two arguments, the
        // line a b c sets argument to a and second to b, and c is refused.
        if (argumentGiven && !secondGiven && !program.secondArgument.isEmpty()) {
            parsed.second = a;
            secondGiven = true;
            continue;
        }
        // Without a first argument name every plain argument is refused, even if the program names
        // a second one.
        if (program.argument.isEmpty() || argumentGiven) {
            if (error)
                *error = program.argument.isEmpty()
                             ? QStringLiteral("%1: takes no arguments, not '%2'.\n%3\n").arg(program.name, a, tryHelp)
                         : program.secondArgument.isEmpty()
                             ? QStringLiteral("%1: takes one %2 at most, not also '%3'.\n%4\n")
                                   .arg(program.name, program.argument, a, tryHelp)
                             : QStringLiteral("%1: takes a %2 and a %3 at most, not also '%4'.\n%5\n")
                                   .arg(program.name, program.argument, program.secondArgument, a, tryHelp);
            return std::nullopt;
        }
        parsed.argument = a;
        argumentGiven = true;
    }
    return parsed;
}

std::optional<int> refuseUnknown(const Program &program, Parsed *parsed)
{
    QCoreApplication::setApplicationVersion(version());
    // arguments() needs a living application object; mid(1) drops the program name, just as
    // answerEarly starts at argv[1].
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (const auto answered = answerHelpOrVersion(arguments, program))
        return answered;
    QString error;
    const std::optional<Parsed> p = parse(arguments, program, &error);
    if (!p) {
        print(stderr, error);
        return 2;
    }
    // The caller's object is written only on success; after help, version or a refusal it is as it
    // was.
    if (parsed)
        *parsed = *p;
    return std::nullopt;
}

} // namespace qm::cli
