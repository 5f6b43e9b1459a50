#pragma once
// What distinguishes the sales order program from the purchase order program:
// tables, party, type codes, the item price, names, texts and layouts. The
// forms are written once and read everything side-specific from here.
#include "boundgrid.h"
#include "frmsearch.h"

#include <QHash>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

namespace qm::orders {

struct Place {
    int left, top, width, height;
};

struct OrderSide {
    bool sales = false;

    // Tables and fields.
    QString headerTable, lineTable, partyTable, partyCodeField, partyNameField;
    QStringList typeCodes;
    QString itemPriceField; // INVENT field giving a line its price

    // Names of the forms and controls.
    QString listFormName, headerFormName, lineFormName;
    QString headerDataName, lineDataName, partyCodeBoxName;

    // The list.
    QString listCaption, listDataCaption, listGridCaption;
    QVector<GridColumn> listColumns;
    int searchButtonWidth;
    bool listBusyCursor;
    const SearchInstance *search;

    // The header form.
    QString headerCaption;
    QString partyLabel;           // "Purchased From:" / "Sold To:"
    QString partyRequiredMessage; // "Purchased From is a required field"
    QVector<GridColumn> lineColumns;
    QHash<QString, Place> headerPlaces; // control name -> place
    QHash<QString, Place> labelPlaces;  // control name -> place of its label

    // The line form.
    QString lineCaption;
    QString priceLabel; // "Unit Cost:" / "Unit Price:"
    int lineFormWidth;
    bool blankItemCodeWarning;
    QString description1TooLongMessage;
    QHash<QString, Place> linePlaces;

    Condition allRows() const { return search->allRows(); }
};

const OrderSide &purchaseSide();
const OrderSide &salesSide();

// The program-wide values of an order program.
struct OrderProgram {
    const OrderSide &side;
    Condition SearchFilter;
    QString CurrentOrderNo;
    explicit OrderProgram(const OrderSide &s) : side(s), SearchFilter(s.allRows()) {}
};

} // namespace qm::orders
