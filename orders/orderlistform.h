#pragma once
// The order list, start window of the order programs: a read-only grid of the
// order headers, narrowed by a party-name pattern, sorted by a header click;
// picking an order opens it in the header form.
#include "boundgrid.h"
#include "datacontrol.h"
#include "orderside.h"

#include <QWidget>
#include <functional>

class QPushButton;

namespace qm::orders {

class OrderListForm : public QWidget {
    Q_OBJECT
public:
    explicit OrderListForm(OrderProgram &program, QWidget *parent = nullptr);

    DataControl *Data1;
    BoundGrid *DBGrid1;
    QPushButton *CmdSearch;
    QPushButton *Command1;
    bool HeadClicked = false;

    // Shows the header form modally; tests may put a stand-in in its place.
    using HeaderOpener = std::function<void(OrderListForm *)>;
    void setHeaderOpener(HeaderOpener opener) { m_openHeader = std::move(opener); }

    void Form_Load();
    void CmdSearch_Click();
    void DBGrid1_HeadClick(int colIndex);
    void DBGrid1_SelChange();
    void Command1_Click();

protected:
    void changeEvent(QEvent *e) override;

private:
    void showFilteredList(const QString &orderBy = {});
    OrderProgram &m_program;
    HeaderOpener m_openHeader;
    bool m_headerOpen = false;
};

using FrmQTlst = OrderListForm;

} // namespace qm::orders
