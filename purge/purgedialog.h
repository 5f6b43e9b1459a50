#pragma once
// The order purge window: "Purge Files" deletes every purchase order ("PO")
// and invoiced sale ("IV") dated on or before the cut-off typed in Text1,
// each order's lines and header together.
#include "database.h"
#include "recordset.h"

#include <QElapsedTimer>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
struct PurgePass;

class PurgeDialog : public QWidget {
    Q_OBJECT
public:
    explicit PurgeDialog(QWidget *parent = nullptr);
    ~PurgeDialog() override;

protected:
    void changeEvent(QEvent *e) override;

private:
    void Form_Load();
    void Form_Activate();
    void CmdPost_Click();
    void CmdExit_Click();

    bool CheckCutOff();
    void openSources();
    void PurgeOrders(const PurgePass &pass, const QString &cutOff);
    void showLine(const QString &text); // shows and repaints the progress line
    void showDataError(const qm::DbError &e);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *Text1 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *CmdPost = nullptr;
    QPushButton *CmdExit = nullptr;
    QLineEdit *frmText1 = nullptr;

    // The window's connection and its two hidden header sources.
    std::shared_ptr<qm::Database> m_db;
    std::shared_ptr<qm::Recordset> POHDR;
    std::shared_ptr<qm::Recordset> QTHDR;

    QElapsedTimer m_sincePaint;
};
