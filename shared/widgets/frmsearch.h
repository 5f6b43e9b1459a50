#pragma once
// The name-pattern search dialog of the list programs: turns the user's
// pattern into the list's filter condition. It never touches the database.
#include "recordsource.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qm {

// The texts of one program's search dialog.
struct SearchInstance {
    QString caption;
    QString criteriaLabel;
    int criteriaLabelWidth;
    QString exampleLabel;
    int exampleLabelWidth;
    QString filterCaption;
    int filterTop;
    QString allCaption;
    QString field; // e.g. vendorname
    Condition allRows() const { return Condition::like(field, QStringLiteral("*")); }
};

namespace search {
extern const SearchInstance PurchaseOrders;
extern const SearchInstance SalesOrders;
extern const SearchInstance Inventory;
extern const SearchInstance Customers;
extern const SearchInstance Vendors;
} // namespace search

class FrmSearch : public QDialog {
    Q_OBJECT
public:
    // The dialog writes the chosen condition into searchFilter; the window's
    // close box leaves it as it was.
    FrmSearch(const SearchInstance &instance, Condition &searchFilter, QWidget *parent = nullptr);

    // Shows the dialog modally and unloads it afterwards.
    static void run(const SearchInstance &instance, Condition &searchFilter, QWidget *parent);

    QLineEdit *Criteria;
    QPushButton *Filter;
    QPushButton *Close;

private:
    void Filter_Click();
    void Close_Click();
    const SearchInstance &m_instance;
    Condition &m_filter;
};

} // namespace qm
