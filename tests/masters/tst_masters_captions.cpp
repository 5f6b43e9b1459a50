// Every caption of the master programs' windows shows whole: the designs'
// boxes were measured for a narrower screen font than this platform's, so a
// wider font must neither cut a caption nor lay it over its box.
#include "captions.h"
#include "companydialog.h"
#include "fixture.h"
#include "frmcatlst.h"
#include "frminventlst.h"
#include "frminvmt.h"
#include "messagebox.h"
#include "partylistform.h"

#include <QApplication>
#include <functional>
#include <memory>

using namespace qmtest;

// Builds each window under a given font and asks cutCaptions which captions do not fit. The
// windows are never shown, but they are real widgets, so this test needs a full QApplication.
class TestMastersCaptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Answers every message with OK, so that a window which has something to report cannot
        // leave the run waiting for a click.
        qm::setMessageAnswerer([](const qm::MessageRequest &) { return QMessageBox::Ok; });
    }
    void cleanupTestCase() { qm::setMessageAnswerer({}); }
    void captionsShowWhole_data();
    void captionsShowWhole();
};

void TestMastersCaptions::captionsShowWhole_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("pointSize");
    // Six windows in two sizes give twelve rows. The names must match the comparisons in the test
    // exactly, since any other name ends in the categories branch.
    for (const char *w : {"item form", "inventory list", "customer list", "vendor list", "company", "categories"})
        for (int size : {8, 10})
            QTest::addRow("%s, %d pt", w, size) << QString::fromLatin1(w) << size;
}

void TestMastersCaptions::captionsShowWhole()
{
    QFETCH(QString, window);
    QFETCH(int, pointSize);
    Fixture fx;
    InDir cwd(fx.dir.path());
    const QFont before = QApplication::font();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(pointSize);
    // The font has to be in place before the window is built, so that whatever its constructor
    // measures is measured in this font.
    QApplication::setFont(font);
    // Declared before w and therefore destroyed after it, since the list forms are handed these
    // programs.
    qm::parties::PartyProgram customers(qm::parties::customerSide()), vendors(qm::parties::vendorSide());
    std::unique_ptr<QWidget> w;
    if (window == QStringLiteral("item form"))
        w = std::make_unique<qm::inventory::FrmInvMt>();
    else if (window == QStringLiteral("inventory list"))
        w = std::make_unique<qm::inventory::FrmInventlst>();
    else if (window == QStringLiteral("customer list"))
        w = std::make_unique<qm::parties::PartyListForm>(customers);
    else if (window == QStringLiteral("vendor list"))
        w = std::make_unique<qm::parties::PartyListForm>(vendors);
    else if (window == QStringLiteral("company"))
        w = std::make_unique<qm::company::CompanyDialog>();
    else
        w = std::make_unique<qm::company::frmCatlst>();
    QApplication::setFont(before);
    const QStringList cut = cutCaptions(w.get());
    // A failed check leaves the function at once, which is why the application font is put back
    // before this line. The message lists every caption found, not just the first.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
}

QTEST_MAIN(TestMastersCaptions)
#include "tst_masters_captions.moc"
