// The main menu's first start: on a folder with no database it says so and
// makes one only when the user chooses it (empty, or the demo company), or
// moves to a folder the user picks. Started from the desktop it works in the
// per-user data folder, made on first start, and makes nothing by itself.
#include "database.h"
#include "fixture.h"
#include "frmfirststart.h"
#include "frmmain.h"
#include "messagebox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

QString canonical(const QString &p) { return QFileInfo(p).canonicalFilePath(); }

QVariant scalar(const QString &dbPath, const QString &sql)
{
    auto db = qm::Database::open(dbPath);
    qm::Statement q = db->exec(sql, {}, "test");
    return q.next() ? q.value(0) : QVariant();
}

} // namespace

class TestFirstStart : public QObject {
    Q_OBJECT

    QList<qm::MessageRequest> m_messages;
    std::vector<std::unique_ptr<QTimer>> m_watchers;
    QStringList m_offersSeen; // the folder each offer named

    // Answers each modal window of type T, as it shows, with the next of `acts`.
    template <class T>
    void answerModals(QList<std::function<void(T *)>> acts)
    {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(10);
        QTimer *t = timer.get();
        connect(t, &QTimer::timeout, this, [this, t, acts]() mutable {
            auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!w || !w->isVisible() || w->property("answered").toBool())
                return;
            w->setProperty("answered", true);
            if (auto *offer = qobject_cast<qm::menu::FrmFirstStart *>(w))
                m_offersSeen.append(offer->template findChild<QLabel *>(QStringLiteral("lblMessage"))->text());
            if (acts.isEmpty()) {
                w->close();
                return;
            }
            acts.takeFirst()(w);
        });
        t->start();
        m_watchers.push_back(std::move(timer));
    }
    static std::function<void(qm::menu::FrmFirstStart *)> click(const char *button)
    {
        return [button](qm::menu::FrmFirstStart *w) { w->findChild<QPushButton *>(QString::fromLatin1(button))->click(); };
    }
    static QString folderLine(qm::menu::FrmMain &frm) { return frm.findChild<QLabel *>(QStringLiteral("lblFolder"))->text(); }

private Q_SLOTS:
    void init()
    {
        m_messages.clear();
        m_offersSeen.clear();
        qm::setMessageAnswerer([this](const qm::MessageRequest &r) {
            m_messages.append(r);
            return QMessageBox::Ok;
        });
    }
    void cleanup()
    {
        m_watchers.clear();
        qm::setMessageAnswerer({});
    }

    // A folder whose connection file names a server database is on that
    // database: nothing is offered and nothing made in the folder.
    void folderOnAServerGetsNoOffer()
    {
        QTemporaryDir dir;
        qmtest::InDir cwd(dir.path());
        QFile conn(dir.filePath(QStringLiteral("orders.conn")));
        QVERIFY(conn.open(QIODevice::WriteOnly));
        conn.write("host=db.example dbname=orders user=clerk\n");
        conn.close();
        qm::menu::FrmMain frm;
        frm.show();
        frm.offerDatabase();
        QCOMPARE(m_offersSeen.size(), 0);
        QVERIFY2(folderLine(frm).contains(QLatin1String("Database: server database 'orders' on db.example")),
                 qPrintable(folderLine(frm)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("orders.conn")});
        QVERIFY(m_messages.isEmpty());
    }

    void offerIsAnswered_data()
    {
        QTest::addColumn<QString>("button"); // empty: the offer is closed with Escape
        QTest::addColumn<bool>("made");
        QTest::addColumn<bool>("demo");
        QTest::newRow("not now") << "cmdNotNow" << false << false;
        QTest::newRow("escape") << "" << false << false;
        QTest::newRow("empty database") << "cmdEmpty" << true << false;
        QTest::newRow("demo company") << "cmdDemo" << true << true;
    }
    void offerIsAnswered()
    {
        QFETCH(QString, button);
        QFETCH(bool, made);
        QFETCH(bool, demo);
        QTemporaryDir dir;
        qmtest::InDir cwd(dir.path());
        qm::menu::FrmMain frm;
        frm.show();
        QVERIFY(folderLine(frm).contains(QLatin1String("No database (orders.mdb) in this folder")));
        // Nothing is made before the user answers.
        answerModals<qm::menu::FrmFirstStart>({[&](qm::menu::FrmFirstStart *w) {
            QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
            if (button.isEmpty())
                QTest::keyClick(w, Qt::Key_Escape);
            else
                w->findChild<QPushButton *>(button)->click();
        }});
        frm.offerDatabase();

        QCOMPARE(m_offersSeen.size(), 1);
        QVERIFY2(m_offersSeen.first().contains(QDir::toNativeSeparators(QDir::currentPath())), qPrintable(m_offersSeen.first()));
        const QString path = qm::Database::pathIn(dir.path());
        QCOMPARE(QFileInfo::exists(path), made);
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(frm.findChild<QLineEdit *>(QStringLiteral("TxtMessage"))->text(), qm::menu::FrmMain::restingText());
        if (!made) {
            QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
            return;
        }
        QVERIFY(folderLine(frm).contains(QLatin1String("Database: orders.mdb")));
        // The same content makedb makes: the demo company's item, or no rows at all.
        QCOMPARE(scalar(path, QStringLiteral("SELECT count(*) FROM INVENT WHERE ITEMCODE = 'HW-1001'")).toInt(), demo ? 1 : 0);
        QCOMPARE(scalar(path, QStringLiteral("SELECT count(*) FROM VENDOR")).toInt() > 0, demo);
    }

    void noOfferWhenTheDatabaseIsThere()
    {
        qmtest::Fixture fx;
        fx.db.reset();
        qmtest::InDir cwd(fx.dir.path());
        const QByteArray before = [&] {
            QFile f(fx.path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        qm::menu::FrmMain frm;
        frm.show();
        answerModals<QDialog>({});
        frm.offerDatabase();
        QVERIFY(m_offersSeen.isEmpty());
        QVERIFY(folderLine(frm).contains(QLatin1String("Database: orders.mdb")));
        QFile f(fx.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // Picking the folder that holds the database moves the menu there and
    // makes nothing in the first one; a folder without one is offered again.
    void pickedFolderBecomesTheMenus()
    {
        QTemporaryDir first, empty;
        qmtest::Fixture business;
        business.db.reset();
        qmtest::InDir cwd(first.path());
        qm::menu::FrmMain frm;
        frm.show();
        auto pick = [](const QString &folder) {
            return [folder](QDialog *d) {
                auto *files = qobject_cast<QFileDialog *>(d);
                if (!files) { // the offer
                    d->findChild<QPushButton *>(QStringLiteral("cmdPickFolder"))->click();
                    return;
                }
                files->setDirectory(folder);
                files->selectFile(folder);
                static_cast<QDialog *>(files)->accept();
            };
        };
        // Offer, pick the empty folder; offer there, pick the business's.
        answerModals<QDialog>({pick({}), pick(empty.path()), pick({}), pick(business.dir.path())});
        frm.offerDatabase();

        QCOMPARE(m_offersSeen.size(), 2);
        QVERIFY(m_offersSeen.at(1).contains(QDir::toNativeSeparators(empty.path())));
        QCOMPARE(canonical(QDir::currentPath()), canonical(business.dir.path()));
        QCOMPARE(QDir(first.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(QDir(empty.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(folderLine(frm).contains(QLatin1String("Database: orders.mdb")));
        QCOMPARE(frm.findChild<QLabel *>(QStringLiteral("lblFolder"))->toolTip(), QDir::toNativeSeparators(QDir::currentPath()));
        QVERIFY(m_messages.isEmpty());
    }

    // A database that cannot be made is told, not passed over.
    void databaseThatCannotBeMadeIsTold()
    {
        // Made at the root instead, it would not be where the user looks.
        const bool atRootBefore = QFileInfo::exists(QStringLiteral("/orders.mdb"));
        QTemporaryDir dir;
        const QString gone = QDir(dir.path()).filePath(QStringLiteral("gone"));
        QVERIFY(QDir().mkdir(gone));
        qmtest::InDir cwd(gone);
        QVERIFY(QDir().rmdir(gone)); // the folder vanished under the menu
        qm::menu::FrmMain frm;
        frm.show();
        answerModals<qm::menu::FrmFirstStart>({click("cmdDemo")});
        frm.offerDatabase();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().text.startsWith(QLatin1String("The database could not be made.")),
                 qPrintable(m_messages.first().text));
        QCOMPARE(frm.findChild<QLineEdit *>(QStringLiteral("TxtMessage"))->text(), qm::menu::FrmMain::restingText());
        QCOMPARE(QFileInfo::exists(QStringLiteral("/orders.mdb")), atRootBefore);
    }

    // From the desktop: the per-user folder is made, and the menu waits with
    // its offer instead of making a database.
    void desktopStartWorksInTheUserDataFolder()
    {
        QTemporaryDir home;
        QProcess menu;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        menu.setProcessEnvironment(env);
        menu.setWorkingDirectory(home.path());
        menu.start(QStringLiteral(QM_BIN_DIR "/quillmark"), {QStringLiteral("--user-data")});
        QVERIFY(menu.waitForStarted(5000));
        const QString folder = QDir(home.path()).filePath(QStringLiteral("quillmark"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder).isDir(), 10000);
        QTest::qWait(500);
        const QStringList inFolder = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QStringList inHome = QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const bool running = menu.state() == QProcess::Running;
        menu.kill();
        menu.waitForFinished(5000);
        QVERIFY2(running, menu.readAllStandardError().constData());
        QCOMPARE(inFolder, QStringList());
        QCOMPARE(inHome, QStringList({QStringLiteral("quillmark")}));
    }
};

QTEST_MAIN(TestFirstStart)
#include "tst_firststart.moc"
