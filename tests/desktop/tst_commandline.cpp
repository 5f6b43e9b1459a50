// The command line of every program: --help and --version answer without a
// display and exit 0; anything unknown is refused with a message on the
// error output and a non-zero exit, before any window opens.
#include "commandline.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An exitCode of -1 stands for a run with no ordinary end: the program never started, ran out of
// time or crashed. Tests that want 0 and tests that want a value above 0 therefore both fail on
// it, and a crash can't pass for a refusal.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Runs a built program with no display at all: an answer that needed one
// would fail here instead of printing.
Run run(const QString &program, const QStringList &args, const QString &workingFolder = QString())
{
    QProcess p;
    // Without a folder the child inherits the test's own working directory.
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    // The copy starts from the full system environment, so search paths and the like stay as they
    // are for the child. QT_QPA_PLATFORM goes along with the two display variables, because a
    // platform set for the test run would otherwise let a program open windows unnoticed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    // QM_BIN_DIR has to be a string literal from the build, since it is joined to the slash at
    // compile time. The arguments go over as a list with no shell between, so they need no
    // quoting.
    p.start(QStringLiteral(QM_BIN_DIR "/") + program, args);
    Run r;
    // The wait also returns false when the program could not be started. After a timeout the child
    // is killed and waited for once more, so that the QProcess is not destroyed with a live
    // process; the caller then gets the untouched Run, with -1 and no output.
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned into -1
    // here.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// The build passes the names as one comma-separated literal. They are split without trimming, so
// "price,purge" gives two usable names, while a blank after the comma would become part of the
// file name to start.
QStringList programs() { return QStringLiteral(QM_PROGRAMS).split(QLatin1Char(',')); }

} // namespace

// Apart from the parse test, which calls the parser directly, each data row starts at least one
// real process and judges it by exit code and output alone.
class TestCommandLine : public QObject {
    Q_OBJECT

    static void eachProgram()
    {
        // QFETCH finds a column by its name, so this has to stay "program" for the tests that
        // share these rows.
        QTest::addColumn<QString>("program");
        for (const QString &p : programs())
            QTest::newRow(qPrintable(p)) << p;
    }

private Q_SLOTS:
    void helpSaysWhatAndWhere_data() { eachProgram(); }
    void helpSaysWhatAndWhere()
    {
        QFETCH(QString, program);
        // Both spellings share one row. A failed check returns from the test, so "-h" is not tried
        // once "--help" has failed.
        for (const char *option : {"--help", "-h"}) {
            const Run r = run(program, {QString::fromLatin1(option)});
            QCOMPARE(r.exitCode, 0);
            QVERIFY2(r.out.contains(QStringLiteral("Usage: %1").arg(program)), qPrintable(r.out));
            QVERIFY2(r.out.contains(QLatin1String("--version")), qPrintable(r.out));
            // The help viewer opens no order database, so its help is not asked to mention one.
            if (program != QLatin1String("helpview")) {
                QVERIFY2(r.out.contains(QLatin1String("orders.mdb")), qPrintable(r.out));
                // Where a server database comes in: the folder's orders.conn,
                // or the connection file makedb is given.
                QVERIFY2(r.out.contains(QLatin1String("orders.conn")) || r.out.contains(QLatin1String("--conn")),
                         qPrintable(r.out));
            }
            QVERIFY2(!r.err.contains(QLatin1String("display")), qPrintable(r.err));
        }
    }

    void versionIsTheSuites_data() { eachProgram(); }
    void versionIsTheSuites()
    {
        QFETCH(QString, program);
        const Run r = run(program, {QStringLiteral("--version")});
        QCOMPARE(r.exitCode, 0);
        // The whole output is compared, not searched: for purge it must be "purge (Quillmark) ",
        // the version and one line break. An extra line or a missing line break fails.
        QCOMPARE(r.out, QStringLiteral("%1 (Quillmark) %2\n").arg(program, QStringLiteral(QM_VERSION_EXPECTED)));
    }

    // makedb answers and stops: no database is made by asking it for help.
    void makedbAnswerMakesNothing_data()
    {
        QTest::addColumn<QString>("option");
        for (const char *o : {"--help", "-h", "--help-all", "--version", "-v"})
            QTest::newRow(o) << QString::fromLatin1(o);
    }
    void makedbAnswerMakesNothing()
    {
        QFETCH(QString, option);
        // A fresh folder for each row keeps anything made under one option from being blamed on
        // the next; it is removed when the row ends.
        QTemporaryDir work;
        // The empty folder is the child's working directory, so a database made under a relative
        // name would land in it and show up in the listing below.
        const Run r = run(QStringLiteral("makedb"), {option}, work.path());
        QCOMPARE(r.exitCode, 0);
        QVERIFY(!r.out.isEmpty());
        // Without NoDotAndDotDot the folder's own "." and ".." entries would be listed and the
        // comparison with an empty list could not hold.
        QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void unknownOptionIsRefused_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        for (const QString &p : programs()) {
            // The expected text ends in the closing quote and leaves out the dashes. It matches a
            // message that quotes the option with or without them, and for "-q" it keeps a stray q
            // elsewhere in the message from counting.
            QTest::addRow("%s double dash", qPrintable(p))
                << p << QStringList{QStringLiteral("--frobnicate")} << QStringLiteral("frobnicate'");
            QTest::addRow("%s single dash", qPrintable(p)) << p << QStringList{QStringLiteral("-q")} << QStringLiteral("q'");
        }
        // A window program takes no file; helpview takes a file and a section at most.
        QTest::newRow("buydesk stray argument")
            << QStringLiteral("buydesk") << QStringList{QStringLiteral("orders.mdb")} << QStringLiteral("orders.mdb");
        QTest::newRow("quillmark stray argument")
            << QStringLiteral("quillmark") << QStringList{QStringLiteral("folder")} << QStringLiteral("folder");
        QTest::newRow("helpview three arguments")
            << QStringLiteral("helpview")
            << QStringList{QStringLiteral("a.hlp"), QStringLiteral("intro"), QStringLiteral("b.hlp")} << QStringLiteral("b.hlp");
        QTest::newRow("own option of another program")
            << QStringLiteral("purge") << QStringList{QStringLiteral("--user-data")} << QStringLiteral("--user-data");
        // Qt takes "-style fusion" for itself, so this row shows that an unknown option behind it
        // is still seen and named.
        QTest::newRow("option after a Qt option")
            << QStringLiteral("price")
            << QStringList{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--bogus")}
            << QStringLiteral("--bogus");
    }
    void unknownOptionIsRefused()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        const Run r = run(program, args);
        // Above 0 rather than merely not 0: the -1 of a crash or a timeout must not count as a
        // refusal.
        QVERIFY2(r.exitCode > 0, qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.err)));
        QVERIFY2(r.err.contains(named), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("%1 --help").arg(program)), qPrintable(r.err));
        // Qt names the platform plugin when it can't reach a display. Finding that text would mean
        // that the program went for a window before it looked at its arguments.
        QVERIFY2(!r.err.contains(QLatin1String("platform plugin")), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }

    // What a program takes from the arguments Qt left it.
    void parseTakesOnlyWhatTheProgramKnows_data()
    {
        // For rows that are not accepted the last two columns are only filler, as the test returns
        // before it compares them.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<QString>("argument");
        const QString f = QStringLiteral("file.hlp");
        QTest::newRow("nothing") << QStringList{} << true << QStringList{} << QString();
        QTest::newRow("own switch") << QStringList{QStringLiteral("--user-data")} << true
                                    << QStringList{QStringLiteral("user-data")} << QString();
        // A repeated switch is accepted and listed once, so the list of switches holds no
        // duplicates.
        QTest::newRow("own switch twice") << QStringList{QStringLiteral("--user-data"), QStringLiteral("--user-data")} << true
                                          << QStringList{QStringLiteral("user-data")} << QString();
        QTest::newRow("switch with one dash") << QStringList{QStringLiteral("-user-data")} << false << QStringList{} << QString();
        QTest::newRow("switch with a value") << QStringList{QStringLiteral("--user-data=x")} << false << QStringList{} << QString();
        QTest::newRow("the argument") << QStringList{f} << true << QStringList{} << f;
        QTest::newRow("two arguments") << QStringList{f, f} << false << QStringList{} << QString();
        // After "--" a word that begins with dashes is taken as the argument, which is how a file
        // named "--odd.hlp" can be given.
        QTest::newRow("argument after --") << QStringList{QStringLiteral("--"), QStringLiteral("--odd.hlp")} << true
                                           << QStringList{} << QStringLiteral("--odd.hlp");
        QTest::newRow("lone dash is an argument")
            << QStringList{QStringLiteral("-")} << true << QStringList{} << QStringLiteral("-");
    }
    void parseTakesOnlyWhatTheProgramKnows()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, accepted);
        QFETCH(QStringList, switches);
        QFETCH(QString, argument);
        // The parser is tried on a made-up program with one switch and one argument, so these rows
        // do not depend on the options of a real one. The name "demo" comes back as the start of
        // the error text.
        const qm::cli::Program program{QStringLiteral("demo"),
                                       QStringLiteral("A program."),
                                       {{QStringLiteral("user-data"), QStringLiteral("a switch")}},
                                       QStringLiteral("file")};
        QString error;
        const auto parsed = qm::cli::parse(args, program, &error);
        // A mismatch ends the test here, and refused rows return below, so parsed is read through
        // only when it holds a value.
        QCOMPARE(parsed.has_value(), accepted);
        if (!accepted) {
            QVERIFY(error.startsWith(QLatin1String("demo: ")));
            return;
        }
        QCOMPARE(parsed->switches, switches);
        QCOMPARE(parsed->argument, argument);
    }
};

// This test opens no window itself and must run without a display, so it gets a core application
// only.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
