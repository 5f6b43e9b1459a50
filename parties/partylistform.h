#pragma once
// The party list, the only window of the customer and vendor programs: an
// editable grid of the party table with a check on every changed cell, new
// parties typed into the empty last row, a name-pattern search and a sort by
// a header click.
#include "boundgrid.h"
#include "datacontrol.h"
#include "partyside.h"

#include <QWidget>

class QPushButton;

namespace qm::parties {

class PartyListForm : public QWidget {
    Q_OBJECT
public:
    explicit PartyListForm(PartyProgram &program, QWidget *parent = nullptr);

    DataControl *Data1;
    BoundGrid *DBGrid1;
    QPushButton *cmdSearch; // CmdFind / CmdSearch
    QPushButton *cmdClose;  // CmdReturn / Command1

    // On while the grid's new row is being typed, off again once a row is
    // stored or the new row is abandoned.
    bool addmode = false;

    void Form_Load();
    void Search_Click();
    void Close_Click();
    void DBGrid1_HeadClick(int colIndex);
    void DBGrid1_BeforeColUpdate(int colIndex, const QVariant &oldValue, int *cancel);
    void DBGrid1_BeforeInsert(int *cancel);

    const PartySide &side() const { return m_program.side; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void setAddmode(bool on);
    bool isDuplicateId(const QString &id);
    void dropEmptyNewRow();
    bool storePendingRow();
    void showList(const QString &orderBy = {});
    PartyProgram &m_program;
    bool m_shown = false;
};

using FrmVendlst = PartyListForm;

} // namespace qm::parties
