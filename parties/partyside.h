#pragma once
// What distinguishes the vendor list from the customer list: table, texts,
// places, column widths, messages and control names. The list form is written
// once and reads everything side-specific from here.
#include "boundgrid.h"
#include "frmsearch.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace qm::parties {

struct Place {
    int left, top, width, height;
};

struct PartySide {
    QString formName; // PartyListForm / FrmVendlst
    QString caption;
    Place window;
    QString table;     // CUSTOMER / VENDOR
    QString codeField; // the party's Id, typed once and never changed
    QString dataCaption;
    Place data;
    QString gridCaption;
    Place grid;
    QString searchButtonName;
    Place searchButton;
    QString closeButtonName;
    Place closeButton;
    QVector<GridColumn> columns;

    // The cell checks: the length limit and its message for each column, then
    // the Id and name rules.
    QVector<int> lengthLimits;
    QStringList tooLongMessages;
    QString idFixedMessage;
    QString idRequiredMessage;
    QString duplicateIdMessage;
    QString nameRequiredMessage;

    // The customer list shows the normal cursor at the end of loading, the
    // vendor list when its window is first shown.
    bool normalCursorWhenShown;
    const SearchInstance *search;

    Condition allRows() const { return search->allRows(); }
};

const PartySide &customerSide();
const PartySide &vendorSide();

// The program-wide value of a party program.
struct PartyProgram {
    const PartySide &side;
    Condition SearchFilter;
    explicit PartyProgram(const PartySide &s) : side(s), SearchFilter(s.allRows()) {}
};

} // namespace qm::parties
