// The help viewer and the help file it shows.
#include "frmhelp.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace {

// QM_SOURCE_DIR is a string literal supplied by the build and joined to the rest at compile time,
// so the tests read the help file in the source tree, whatever the working directory is.
QString helpFile() { return QStringLiteral(QM_SOURCE_DIR "/menu/help/orders.hlp"); }

// Gives the raw markup for the tests that search it with patterns. A file that cannot be opened
// gives an empty string, so a caller that loops over matches has to check for that first.
QString helpText()
{
    QFile f(helpFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Finds the text area by its object name. Renaming the widget in the form makes this null, and the
// callers use the result unchecked.
QTextBrowser *browser(qm::menu::FrmHelp &frm) { return frm.findChild<QTextBrowser *>(QStringLiteral("txtHelp")); }

} // namespace

// Two things are tested here: the markup of the help file, read as plain text, and the viewer
// window, read back through its text browser. Sections and links must agree in both, since the
// viewer is opened by section name.
class TestHelpView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheHelpFile()
    {
        qm::menu::FrmHelp frm(helpFile());
        QVERIFY(frm.isShowingHelp());
        const QString shown = browser(frm)->toPlainText();
        QVERIFY(shown.contains(QStringLiteral("Quillmark Help")));
        QVERIFY(shown.contains(QStringLiteral("Contents")));
        QVERIFY(shown.contains(QStringLiteral("Error Compacting Database")));
    }

    void everyInternalLinkHasItsTarget()
    {
        const QString html = helpText();
        QVERIFY(!html.isEmpty());
        QSet<QString> anchors;
        // Matches an anchor whose first attribute is name, in double quotes; an anchor written
        // another way would not be collected, and links to it would be reported as broken.
        const QRegularExpression name(QStringLiteral("<a\\s+name=\"([^\"]+)\""));
        for (auto it = name.globalMatch(html); it.hasNext();)
            anchors.insert(it.next().captured(1));
        // The star lets an empty href match too, so it fails the test below instead of slipping
        // past unseen.
        const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
        int links = 0;
        for (auto it = href.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            QVERIFY2(target.startsWith(QLatin1Char('#')), qPrintable(QStringLiteral("not an internal link: ") + target));
            // The anchor names carry no '#', so "#purge" is looked up as "purge".
            QVERIFY2(anchors.contains(target.mid(1)), qPrintable(QStringLiteral("no section for link ") + target));
            ++links;
        }
        // Without this a file with no links at all would pass, because the loop would have nothing
        // to check.
        QVERIFY(links > 0);
    }

    void hasASectionForEveryProgram_data()
    {
        QTest::addColumn<QString>("program");
        for (const char *p :
             {"quillmark",    "buydesk",    "salesdesk", "stockdesk", "clientdesk", "supplierdesk", "groupdesk", "firmdesk",
              "restock",      "purge",      "buysheet",  "bidsheet",  "offersheet", "billsheet",    "buyrollup", "salesrollup",
              "supplierroll", "clientroll", "invent",    "price",     "importdesk", "exportdesk"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void hasASectionForEveryProgram()
    {
        QFETCH(QString, program);
        const QString html = helpText();
        // The two checks are separate because a section can exist without a link to it, and the
        // link test above cannot notice that.
        QVERIFY2(html.contains(QStringLiteral("<a name=\"%1\">").arg(program)), "no section");
        QVERIFY2(html.contains(QStringLiteral("href=\"#%1\"").arg(program)), "not in the contents");
    }

    void linkMovesToItsSection()
    {
        qm::menu::FrmHelp frm(helpFile());
        // The window is kept small so that the text is taller than the view. In a window that held
        // it all the scroll bar would stay at 0 and the move could not be seen.
        frm.resize(700, 400);
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        QTextBrowser *b = browser(frm);
        QCOMPARE(b->verticalScrollBar()->value(), 0);
        b->setSource(QUrl(QStringLiteral("#purge")));
        QTRY_VERIFY(b->verticalScrollBar()->value() > 0);
        // Still the help file, not an empty page.
        QVERIFY(b->toPlainText().contains(QStringLiteral("Files have been Purged.")));
        // The fragment is the part after '#', so it compares with the bare section name.
        QCOMPARE(b->source().fragment(), QStringLiteral("purge"));
        QAction *contents = frm.findChild<QAction *>(QStringLiteral("cmdContents"));
        QVERIFY(contents);
        contents->trigger();
        QCOMPARE(b->source().fragment(), QStringLiteral("contents"));
    }

    // F1 in a program starts the viewer with the program's section.
    void opensAtTheSectionItIsGiven_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("scrolled");
        QTest::newRow("a program's section") << QStringLiteral("purge") << true;
        QTest::newRow("a print program's section") << QStringLiteral("clientroll") << true;
        QTest::newRow("no such section") << QStringLiteral("nosuchprogram") << false;
        QTest::newRow("none given") << QString() << false;
    }
    void opensAtTheSectionItIsGiven()
    {
        QFETCH(QString, section);
        QFETCH(bool, scrolled);
        // The section is passed without a '#', just as it appears in the anchor's name.
        qm::menu::FrmHelp frm(helpFile(), section);
        frm.resize(700, 400);
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        QTextBrowser *b = browser(frm);
        QVERIFY(frm.isShowingHelp());
        QVERIFY(b->toPlainText().contains(QStringLiteral("Quillmark Help")));
        if (scrolled) {
            QCOMPARE(b->source().fragment(), section);
            QTRY_VERIFY(b->verticalScrollBar()->value() > 0);
        } else {
            // A scroll may come after the window is shown. Checking for 0 at once could pass
            // before a wrong move had happened, so it gets a moment to show itself.
            QTest::qWait(50);
            QCOMPARE(b->verticalScrollBar()->value(), 0);
        }
    }

    void missingOrUnreadableFileIsExplained_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("could not be found");
        QTest::newRow("unreadable") << QStringLiteral("unreadable") << QStringLiteral("could not be read");
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("could not be read");
        QTest::newRow("not named") << QStringLiteral("none") << QStringLiteral("No help file was named");
    }
    void missingOrUnreadableFileIsExplained()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QString path = QDir(dir.path()).filePath(QStringLiteral("orders.hlp"));
        if (kind == QLatin1String("unreadable")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<html>secret</html>");
            f.close();
            // Taking away all permissions leaves a file that exists but cannot be opened, which
            // must be told apart from a missing one.
            QFile::setPermissions(path, QFileDevice::Permissions());
            // An administrator account can open the file in spite of its permissions. The case
            // cannot be set up there, so the row is skipped rather than failed.
            QFile probe(path);
            if (probe.open(QIODevice::ReadOnly))
                QSKIP("running with rights that read any file");
        } else if (kind == QLatin1String("folder")) {
            // A folder under the help file's name exists, so the expected text is that it could
            // not be read, not that it could not be found.
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("orders.hlp")));
        } else if (kind == QLatin1String("none")) {
            // An empty path stands for a viewer started without a file name.
            path.clear();
        }
        qm::menu::FrmHelp frm(path);
        QVERIFY(!frm.isShowingHelp());
        const QString shown = browser(frm)->toPlainText();
        QVERIFY2(shown.contains(expected), qPrintable(shown));
        // The explanation has to name the file it tried; with no name given there is nothing to
        // look for.
        if (!path.isEmpty())
            QVERIFY2(shown.contains(path), qPrintable(shown));
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestHelpView)
#include "tst_helpview.moc"
