// The main menu's part in keeping the database safe: the check it runs from
// its start, and the Back Up and Restore entries.
#include "backup.h"
#include "damagedfile.h"
#include "fixture.h"
#include "frmmain.h"
#include "messagebox.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using qm::menu::FrmMain;

namespace {

// The Company row goes in first and carries the name the tests later look for; the orders are
// numbered from 100001, so n = 3 gives 100001 to 100003. One transaction covers them all, so that
// 600 orders cost one commit.
void addOrders(qmtest::Fixture &fx, int n, const QString &company)
{
    qm::Database::Transaction tx(*fx.db);
    fx.exec(QStringLiteral("INSERT INTO Company (CompanyName) VALUES (?)"), {company});
    for (int i = 1; i <= n; ++i)
        fx.exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, VENDORNAME, ORDERDATE, COMMENTS) VALUES (?, ?, '2024-01-02', ?)"),
                {QString::number(100000 + i), QStringLiteral("Vendor %1").arg(i), QString(50, QLatin1Char('c'))});
    tx.commit();
}

// Reads through a connection of its own, so the answer is what the database at that path holds
// now, whatever became of the fixture's connection. An empty Company table gives an empty string,
// which equals none of the expected names.
QString companyOf(const QString &path)
{
    auto db = qm::Database::open(path);
    auto q = db->exec(QStringLiteral("SELECT CompanyName FROM Company"), {}, "test");
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace

// FrmMain is handed no path, so the tests make the fixture's folder the current one before they
// build it. What the form says and asks goes through two replaceable hooks, which record the
// messages and hand out prepared answers instead of opening a dialog.
class TestSafekeepingMenu : public QObject {
    Q_OBJECT

    QList<qm::MessageRequest> m_messages;
    QList<QMessageBox::StandardButton> m_answers; // given in turn; Ok when none is left
    QStringList m_chosen;                         // the file dialogs' answers in turn

    QAction *entry(FrmMain &frm, const char *name) { return frm.findChild<QAction *>(QString::fromLatin1(name)); }

private Q_SLOTS:
    void init()
    {
        // One object serves all the tests, so what an earlier one recorded or left unused has to
        // go first.
        m_messages.clear();
        m_answers.clear();
        m_chosen.clear();
        qm::setMessageAnswerer([this](const qm::MessageRequest &r) {
            m_messages.append(r);
            return m_answers.isEmpty() ? QMessageBox::Ok : m_answers.takeFirst();
        });
        FrmMain::setFileChooser([this](FrmMain::FileDialog, const QString &, const QString &) {
            return m_chosen.isEmpty() ? QString() : m_chosen.takeFirst();
        });
    }
    void cleanup()
    {
        // The lambdas refer to this object and, in the backup test, to a local variable, so they
        // are taken out before anything can call them after the test.
        qm::setMessageAnswerer({});
        FrmMain::setFileChooser({});
    }

    void startCheckReportsDamageOnly_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("whole database") << false;
        QTest::newRow("damaged database") << true;
    }
    void startCheckReportsDamageOnly()
    {
        QFETCH(bool, damaged);
        qmtest::Fixture fx;
        addOrders(fx, 600, QStringLiteral("Live"));
        // The fixture's own connection is closed before the file's bytes are changed, so that it
        // cannot hold on to an undamaged page.
        fx.db.reset();
        if (damaged)
            QVERIFY(qmtest::damageFirstPageOf(fx.path) > 0);
        qmtest::InDir cwd(fx.dir.path());
        // Turns down the offer to restore in the damaged row, so that the test ends with the
        // warning; the other row asks nothing.
        m_answers << QMessageBox::No;
        FrmMain frm;
        // The spy is attached before the form is shown and events run, so that the signal is not
        // missed.
        QSignalSpy checked(&frm, &FrmMain::databaseChecked);
        frm.show();
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 10000);
        QCOMPARE(checked.first().first().toInt(), int(damaged ? qm::IntegrityResult::Damaged : qm::IntegrityResult::Whole));
        if (!damaged) {
            QCOMPARE(m_messages.size(), 0);
            return;
        }
        QCOMPARE(m_messages.size(), 1);
        const qm::MessageRequest &m = m_messages.first();
        QCOMPARE(m.text, QStringLiteral("The database \"orders.mdb\" is damaged. Enter nothing more in any program of the suite "
                                        "until it has been restored from a backup.\n\nRestore the database from a backup now?"));
        QCOMPARE(m.icon, QMessageBox::Warning);
        QCOMPARE(m.buttons, QMessageBox::Yes | QMessageBox::No);
    }

    void damageWarningOffersRestore()
    {
        QTemporaryDir elsewhere;
        const QString backup = qm::Database::pathIn(elsewhere.path(), QStringLiteral("orders-2026-03-01.mdb"));
        {
            // This fixture lives only inside the block: by the time the backup is used, the
            // database it came from is gone and the copy has to stand alone.
            qmtest::Fixture good;
            addOrders(good, 10, QStringLiteral("From backup"));
            qm::backupDatabase(good.path, backup);
        }
        qmtest::Fixture fx;
        addOrders(fx, 600, QStringLiteral("Damaged"));
        fx.db.reset();
        QVERIFY(qmtest::damageFirstPageOf(fx.path) > 0);
        qmtest::InDir cwd(fx.dir.path());
        m_answers << QMessageBox::Yes << QMessageBox::Yes; // restore now; replace orders.mdb
        m_chosen << backup;
        FrmMain frm;
        frm.show();
        // Three messages in all: the damage warning, the question about replacing the file, and
        // the result. Waiting for the third means the restore is over before the file is read.
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 3, 10000);
        QVERIFY2(m_messages[2].text.startsWith(QStringLiteral("The database was restored from")), qPrintable(m_messages[2].text));
        QCOMPARE(companyOf(fx.path), QStringLiteral("From backup"));
        QCOMPARE(qm::checkDatabaseFile(fx.path).outcome, qm::IntegrityResult::Whole);
    }

    void backUpEntryMakesACheckedCopy()
    {
        qmtest::Fixture fx;
        addOrders(fx, 20, QStringLiteral("Live"));
        qmtest::InDir cwd(fx.dir.path());
        FrmMain frm;
        QString proposed;
        // Takes the place of the chooser from init: it keeps the proposed path and accepts it, but
        // only for a save dialog. An open dialog would get an empty path, and the checks below
        // would fail.
        FrmMain::setFileChooser([&](FrmMain::FileDialog kind, const QString &, const QString &p) {
            proposed = p;
            return kind == FrmMain::FileDialog::Save ? p : QString();
        });
        entry(frm, "mnuBackup")->trigger();
        const QString expected = qm::Database::pathIn(fx.dir.path(), qm::backupFileName(QDate::currentDate()));
        QCOMPARE(proposed, expected);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text, QStringLiteral("The database was backed up to \"%1\" and the copy checked.").arg(expected));
        QCOMPARE(companyOf(expected), QStringLiteral("Live"));
        QCOMPARE(frm.findChild<QLineEdit *>(QStringLiteral("TxtMessage"))->text(), FrmMain::restingText());
    }

    void restoreEntryRefusedWhileTheDatabaseIsOpen()
    {
        QTemporaryDir elsewhere;
        const QString backup = qm::Database::pathIn(elsewhere.path(), QStringLiteral("b.mdb"));
        {
            qmtest::Fixture good;
            addOrders(good, 5, QStringLiteral("From backup"));
            qm::backupDatabase(good.path, backup);
        }
        qmtest::Fixture fx; // fx.db stays open: another program of the suite
        addOrders(fx, 5, QStringLiteral("Live"));
        qmtest::InDir cwd(fx.dir.path());
        FrmMain frm;
        m_chosen << backup;
        m_answers << QMessageBox::Yes;
        entry(frm, "mnuRestore")->trigger();
        // The first message asks whether to go ahead and takes the Yes; the second is the refusal.
        QCOMPARE(m_messages.size(), 2);
        QVERIFY2(m_messages[1].text.startsWith(QStringLiteral("The database was not restored; it is as it was.")),
                 qPrintable(m_messages[1].text));
        QCOMPARE(companyOf(fx.path), QStringLiteral("Live"));
    }

    // A folder on a server database: its programs never open orders.mdb, so
    // a backup put there would be reported restored while nothing changed.
    void restoreEntryRefusedOnAServerFolder()
    {
        QTemporaryDir elsewhere;
        const QString backup = qm::Database::pathIn(elsewhere.path(), QStringLiteral("b.mdb"));
        {
            qmtest::Fixture good;
            addOrders(good, 5, QStringLiteral("From backup"));
            qm::backupDatabase(good.path, backup);
        }
        qmtest::Fixture fx(qmtest::Engine::Server);
        addOrders(fx, 5, QStringLiteral("Live"));
        fx.db.reset();
        qmtest::InDir cwd(fx.dir.path());
        FrmMain frm;
        m_chosen << backup;
        m_answers << QMessageBox::Yes;
        entry(frm, "mnuRestore")->trigger();
        // The refusal comes before any question, so the prepared Yes and the chosen path both stay
        // unused.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].text.startsWith(QStringLiteral("The database was not restored; it is as it was.")),
                 qPrintable(m_messages[0].text));
        QVERIFY2(m_messages[0].text.contains(QStringLiteral("makedb --copy")), qPrintable(m_messages[0].text));
        QCOMPARE(m_messages[0].icon, QMessageBox::Warning);
        QCOMPARE(m_chosen.size(), 1); // no file was asked for
        QVERIFY(!QFileInfo::exists(fx.path));
        // There is no file at this path, yet the name is read: opening it leads to the server's
        // database, which the refused restore left alone.
        QCOMPARE(companyOf(fx.path), QStringLiteral("Live"));
        // Called directly, the restore refuses alike and writes nothing.
        QVERIFY_THROWS_EXCEPTION(qm::DbError, qm::restoreDatabase(fx.dir.path(), backup));
        QVERIFY(!QFileInfo::exists(fx.path));
    }
};

QTEST_MAIN(TestSafekeepingMenu)
#include "tst_safekeeping_menu.moc"
