/*
 * Builds a small modal dialog that turns a typed pattern into a filter condition for one of
 * several lists. A SearchInstance supplies the texts, a few measurements and the field to search,
 * so the same layout code serves each list. run() shows the dialog; the two buttons write their
 * result into the caller's Condition and accept. Closing the window by other means writes nothing,
 * so the caller's previous filter stays in force.
 */
#include "frmsearch.h"
#include "twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qm {

namespace search {
// The values are positional: title, criteria label and its width, example label and its width,
// filter button text and its top, all-rows button text, and last the field the pattern is matched
// against. Measurements are in twips, 1440 to the inch. Swapping two neighbouring texts would
// still compile, so a new entry must follow this order.
const SearchInstance PurchaseOrders{QStringLiteral("Search Purchase Orders by Vendor Name"),
                                    QStringLiteral("Vendor Search Criteria:"),
                                    1860,
                                    QStringLiteral("Example: smith*, or *smith*"),
                                    2175,
                                    QStringLiteral("&Filter Vendors"),
                                    750,
                                    QStringLiteral("&All Vendors"),
                                    QStringLiteral("vendorname")};
const SearchInstance SalesOrders{QStringLiteral("Search Sales Orders by Customer Name"),
                                 QStringLiteral("Customer Search Criteria:"),
                                 1860,
                                 QStringLiteral("Example: smith*, or *smith*"),
                                 2175,
                                 QStringLiteral("&Filter Customers"),
                                 750,
                                 QStringLiteral("&All Customers"),
                                 QStringLiteral("customername")};
// Here the filter button's top is 720, level with the other button; the remaining entries put it
// at 750, 30 twips lower.
const SearchInstance Inventory{QStringLiteral("Search Inventory by Description"),
                               QStringLiteral("Description Search Criteria:"),
                               1935,
                               QStringLiteral("Example: equip*, or *equip*"),
                               2415,
                               QStringLiteral("&Filter Items"),
                               720,
                               QStringLiteral("&All Items"),
                               QStringLiteral("itemdesc1")};
const SearchInstance Customers{QStringLiteral("Search Customers by Name"),
                               QStringLiteral("Customer Search Criteria:"),
                               1935,
                               QStringLiteral("Example: smith*, or *smith*"),
                               2175,
                               QStringLiteral("&Filter Customers"),
                               750,
                               QStringLiteral("&All Customers"),
                               QStringLiteral("customername")};
const SearchInstance Vendors{QStringLiteral("Search Vendors by Name"),
                             QStringLiteral("Vendor Search Criteria:"),
                             1860,
                             QStringLiteral("Example: smith*, or *smith*"),
                             2175,
                             QStringLiteral("&Filter Vendors"),
                             750,
                             QStringLiteral("&All Vendors"),
                             QStringLiteral("vendorname")};
} // namespace search

// searchFilter is written by the button handlers, so it must stay alive for as long as the dialog
// does.
FrmSearch::FrmSearch(const SearchInstance &instance, Condition &searchFilter, QWidget *parent)
    : QDialog(parent), m_instance(instance), m_filter(searchFilter)
{
    setObjectName(QStringLiteral("FrmSearch"));
    setWindowTitle(instance.caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    placeTwips(this, 1695, 6870, 8310, 1350);
    // Fixes the size just set by placeTwips(), so this must come after it.
    setFixedSize(size());

    auto *label1 = new QLabel(instance.criteriaLabel, this);
    label1->setObjectName(QStringLiteral("Label1"));
    placeTwips(label1, 480, 195, instance.criteriaLabelWidth, 315);
    // Starts as a lone asterisk, selected at the end of the constructor, so the first key typed
    // replaces it.
    Criteria = new QLineEdit(QStringLiteral("*"), this);
    Criteria->setObjectName(QStringLiteral("Criteria"));
    placeTwips(Criteria, 2580, 135, 5205, 325);
    label1->setBuddy(Criteria);
    auto *label2 = new QLabel(instance.exampleLabel, this);
    label2->setObjectName(QStringLiteral("Label2"));
    placeTwips(label2, 480, 720, instance.exampleLabelWidth, 255);
    Filter = new QPushButton(instance.filterCaption, this);
    Filter->setObjectName(QStringLiteral("Filter"));
    placeTwips(Filter, 4590, instance.filterTop, 1275, 450);
    // Enter in the criteria field presses this button.
    Filter->setDefault(true);
    Close = new QPushButton(instance.allCaption, this);
    Close->setObjectName(QStringLiteral("Close"));
    placeTwips(Close, 6615, 720, 1275, 450);
    setTabOrder(Criteria, Filter);
    setTabOrder(Filter, Close);

    // Captions wider than their design boxes grow into the free space around
    // them, each kept clear of its neighbour, so every text shows whole.
    const int gap = twips(60);
    // The order matters: each later call reads edges the earlier ones may have moved. Filter's
    // left limit is the right edge of label2 after its growth, and Close's is that of the grown
    // Filter. By design Filter spans 4590 to 5865 and Close begins at 6615, leaving 750 twips
    // between them to share, less the gap.
    growToFit(label1, Qt::AlignLeft, gap, Criteria->x() - gap);
    growToFit(label2, Qt::AlignLeft, gap, Filter->x() - gap);
    growToFit(Filter, Qt::AlignHCenter, label2->geometry().right() + gap, Close->x() - gap);
    growToFit(Close, Qt::AlignHCenter, Filter->geometry().right() + gap, width() - gap);

    connect(Filter, &QPushButton::clicked, this, &FrmSearch::Filter_Click);
    connect(Close, &QPushButton::clicked, this, &FrmSearch::Close_Click);
    Criteria->selectAll();
    Criteria->setFocus();
}

// Uses the text exactly as typed, without trimming or adding wildcards: smith* asks for names that
// begin with smith, *smith* for names that contain it.
void FrmSearch::Filter_Click()
{
    // The text only ever acts as a pattern: it is a bound value, and its text
    // form doubles single quotes.
    m_filter = Condition::like(m_instance.field, Criteria->text());
    accept();
}

// Despite its name this is a choice, not a cancel: it replaces the caller's filter with the
// instance's all-rows condition.
void FrmSearch::Close_Click()
{
    m_filter = m_instance.allRows();
    accept();
}

// Blocks until the dialog closes. The exec() result is not passed on, so a caller learns the
// outcome from searchFilter alone, and a dismissed dialog looks the same as an unchanged filter.
void FrmSearch::run(const SearchInstance &instance, Condition &searchFilter, QWidget *parent)
{
    FrmSearch dlg(instance, searchFilter, parent);
    dlg.exec();
}

} // namespace qm
