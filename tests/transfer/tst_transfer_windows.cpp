// The import and export windows: a file opened, its refusals listed, the
// mapping changed by the user, the import confirmed, and an export written.
#include "exportform.h"
#include "fixture.h"
#include "importform.h"
#include "messagebox.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace qm::transfer;

namespace {

// The path is returned even when the open fails, so a failed write shows up later as a refused
// openFile(). The bytes go out untranslated, which keeps the byte order mark and the CRLF line
// ends of the literal. The file is closed when f goes out of scope, before the caller uses the
// path.
QString writeFile(const QString &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

QStringList listed(const QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

} // namespace

class TestTransferWindows : public QObject {
    Q_OBJECT
    QList<qm::MessageRequest> m_messages;
    // Given back to a question that offers Yes. init() resets it, so the "declined" row cannot
    // carry its No into a later test.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;

private Q_SLOTS:
    void init()
    {
        m_messages.clear();
        m_answer = QMessageBox::Yes;
        // A message without a Yes button is answered with Ok, so the closing reports of import and
        // export are answered as well as the question before the import.
        qm::setMessageAnswerer([this](const qm::MessageRequest &r) {
            m_messages << r;
            return r.buttons.testFlag(QMessageBox::Yes) ? m_answer : QMessageBox::Ok;
        });
    }
    void cleanup()
    {
        // The chooser set by the export test holds references to that test's locals, so it has to
        // be taken down before the next test runs.
        qm::setMessageAnswerer({});
        setFileChooser({});
    }

    void importShowsRefusalsAndStoresTheGoodRows_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("declined") << false;
    }
    void importShowsRefusalsAndStoresTheGoodRows()
    {
        QFETCH(bool, confirm);
        qmtest::Fixture fx;
        // With N103 stored beforehand, the last row of the file is a duplicate: refused at first,
        // then an update once optUpdate is checked.
        fx.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, ITEMDESC1) VALUES ('N103', 'stored')"));
        qmtest::InDir cwd(fx.dir.path());
        const QString file = writeFile(fx.dir.path(), QStringLiteral("items.csv"),
                                       "\xEF\xBB\xBF"
                                       "Item Code;Item Desc 1;Unit Cost;Colour\r\n"
                                       "N100;\"Hammer; claw\";4.5;red\r\n"
                                       "N101;Wrench;abc;blue\r\n"
                                       "N103;Pliers;2.25;\r\n");
        ImportForm frm;
        QVERIFY(frm.openFile(file));
        QCOMPARE(frm.lblSeparator->text(), QStringLiteral("Fields separated by: semicolon"));
        QCOMPARE(frm.grdMapping->rowCount(), 4);
        QCOMPARE(qobject_cast<QComboBox *>(frm.grdMapping->cellWidget(3, 1))->currentText(), QStringLiteral("(left out)"));
        QCOMPARE(listed(frm.lstRefused),
                 (QStringList{"Line 3: The value given for UNITCOST is not a number; the field takes numbers only.",
                              "Line 4: The item code N103 is in the database already; the row is skipped."}));
        // Three data rows less the two refused leave N100. Column 0 of the preview names the
        // action, so the description stands in column 2.
        QCOMPARE(frm.grdPreview->rowCount(), 1);
        QCOMPARE(frm.grdPreview->item(0, 2)->text(), QStringLiteral("Hammer; claw"));

        // The user sends the colour to the unit field and updates stored codes.
        auto *colour = qobject_cast<QComboBox *>(frm.grdMapping->cellWidget(3, 1));
        const int unit = colour->findText(QStringLiteral("UNITTYPE"));
        colour->setCurrentIndex(unit);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the signal is sent by hand.
        Q_EMIT colour->activated(unit);
        frm.optUpdate->setChecked(true);
        // Updating lifts the refusal of N103, while N101 still fails on its cost "abc". That
        // leaves N100 to add and N103 to update.
        QCOMPARE(frm.lstRefused->count(), 1);
        QCOMPARE(frm.grdPreview->rowCount(), 2);
        QCOMPARE(frm.grdPreview->item(1, 0)->text(), QStringLiteral("update"));

        m_answer = confirm ? QMessageBox::Yes : QMessageBox::No;
        frm.cmdImport->click();
        QCOMPARE(m_messages.first().text,
                 QStringLiteral("Import 2 rows into Items? The 1 rows in the list below will not be imported."));
        // The inner SELECT puts the rows in code order before they are joined. ifnull() is needed
        // because a null operand makes the whole || result null, and group_concat() would then
        // drop that row; N103 has an empty colour and comes out with "-".
        const QString stored =
            fx.scalar(QStringLiteral("SELECT group_concat(ITEMCODE || '/' || ITEMDESC1 || '/' || "
                                     "ifnull(UNITTYPE, '-'), ' ') FROM (SELECT * FROM INVENT ORDER BY ITEMCODE)"))
                .toString();
        if (!confirm) {
            QCOMPARE(m_messages.size(), 1);
            QCOMPARE(stored, QStringLiteral("N103/stored/-"));
            return;
        }
        QCOMPARE(m_messages.last().text, QStringLiteral("Import done: 1 added, 1 updated, 0 skipped, 1 refused."));
        QCOMPARE(stored, QStringLiteral("N100/Hammer; claw/red N103/Pliers/-"));
    }

    void exportWritesTheChosenTable()
    {
        qmtest::Fixture fx;
        fx.exec(QStringLiteral("INSERT INTO CUSTOMER (CUSTOMERCODE, CUSTOMERNAME) VALUES ('C1', 'Smith, Jones')"));
        qmtest::InDir cwd(fx.dir.path());
        ExportForm frm;
        frm.cboTable->setCurrentIndex(frm.cboTable->findText(QStringLiteral("Customers")));
        QString proposed;
        // Accepts the proposed path unchanged, and keeps it for the checks below.
        setFileChooser([&](const QString &, const QString &p) {
            proposed = p;
            return p;
        });
        frm.cmdExport->click();
        QCOMPARE(proposed, QDir(fx.dir.path()).filePath(QStringLiteral("customers.csv")));
        QFile f(proposed);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The comma inside the name forces the quotes. The seven fields from ADDRESS to CONTACT
        // are null and come out as empty fields, not as a word for null.
        QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF"
                                         "CUSTOMERCODE,CUSTOMERNAME,ADDRESS,CITY,ST,ZIPCODE,PHONE,FAX,CONTACT\r\n"
                                         "C1,\"Smith, Jones\",,,,,,,\r\n"));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text, QStringLiteral("The customers were exported to \"%1\".").arg(proposed));
        // A place that cannot be written: a message, and no file.
        const QString bad = QDir(fx.dir.path()).filePath(QStringLiteral("none/customers.csv"));
        // The folder "none" does not exist, so the file cannot be created; the result is false and
        // a second message is counted.
        QVERIFY(!frm.exportTo(bad));
        QVERIFY(!QFile::exists(bad));
        QCOMPARE(m_messages.size(), 2);
    }
};

QTEST_MAIN(TestTransferWindows)
#include "tst_transfer_windows.moc"
