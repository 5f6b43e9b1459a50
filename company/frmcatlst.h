#pragma once
// The category list, the only window of the category program: an editable
// one-column grid of the item category descriptions, sorted by a header click.
#include "boundgrid.h"
#include "datacontrol.h"

#include <QWidget>

class QPushButton;

namespace qm::company {

class frmCatlst : public QWidget {
    Q_OBJECT
public:
    explicit frmCatlst(QWidget *parent = nullptr);

    DataControl *Catagory;
    BoundGrid *DBGrid1;
    QPushButton *CmdClose;

    void Form_Activate();
    void CmdClose_Click();
    void DBGrid1_HeadClick(int colIndex);
    void DBGrid1_BeforeColUpdate(int colIndex, const QVariant &oldValue, int *cancel);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    bool storePendingRow();
    void dropEmptyNewRow();
    bool m_shown = false;
};

} // namespace qm::company
