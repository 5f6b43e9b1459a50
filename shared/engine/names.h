#pragma once
// The names of the suite's tables and fields, spelled as the schema's
// description (schema.cpp) holds them; that description is made from these
// names, so code that names a table or field uses them instead of a literal.
// Names compare without case everywhere.
#include <QLatin1String>

namespace qm {

namespace tables {
inline constexpr QLatin1String PurchaseHeaders{"POHDR"};
inline constexpr QLatin1String PurchaseLines{"PODET"};
inline constexpr QLatin1String SalesHeaders{"QTHDR"};
inline constexpr QLatin1String SalesLines{"QTDET"};
inline constexpr QLatin1String Items{"INVENT"};
inline constexpr QLatin1String Vendors{"VENDOR"};
inline constexpr QLatin1String Customers{"CUSTOMER"};
inline constexpr QLatin1String Company{"Company"};
inline constexpr QLatin1String Categories{"Catagory"};
} // namespace tables

namespace fields {

// An order header, purchase (POHDR) or sales (QTHDR).
namespace order {
inline constexpr QLatin1String OrderNo{"ORDERNO"};
inline constexpr QLatin1String OrderDate{"ORDERDATE"};
inline constexpr QLatin1String OrderType{"ORDERTYPE"};
inline constexpr QLatin1String VendorCode{"VENDORCODE"};
inline constexpr QLatin1String VendorName{"VENDORNAME"};
inline constexpr QLatin1String CustomerCode{"CUSTOMERCODE"};
inline constexpr QLatin1String CustomerName{"CUSTOMERNAME"};
inline constexpr QLatin1String ShipToCode{"SHIPTOCODE"};
inline constexpr QLatin1String ShipToName{"SHIPTONAME"};
inline constexpr QLatin1String ShipVia{"SHIPVIA"};
inline constexpr QLatin1String Terms{"TERMS"};
inline constexpr QLatin1String ContactName{"CONTACTNAME"};
inline constexpr QLatin1String Comments{"COMMENTS"};
inline constexpr QLatin1String OrderTotal{"ORDERTOTAL"};
inline constexpr QLatin1String TaxableTotal{"TAXABLETOTAL"};
inline constexpr QLatin1String SalesTax{"SALESTAX"};
inline constexpr QLatin1String TaxRate{"TAXRATE"};
inline constexpr QLatin1String MiscAmount{"MISCAMOUNT"};
inline constexpr QLatin1String Shipping{"SHIPPING"};
} // namespace order

// An order line, purchase (PODET) or sales (QTDET).
namespace line {
inline constexpr QLatin1String OrderNo{"ORDERNO"};
inline constexpr QLatin1String LineNo{"LINENO"};
inline constexpr QLatin1String ItemCode{"ITEMCODE"};
inline constexpr QLatin1String OrderQty{"ORDERQTY"};
inline constexpr QLatin1String UnitType{"UNITTYPE"};
inline constexpr QLatin1String ItemDesc1{"ITEMDESC1"};
inline constexpr QLatin1String ItemDesc2{"ITEMDESC2"};
inline constexpr QLatin1String ItemPrice{"ITEMPRICE"};
inline constexpr QLatin1String ExtendAmt{"EXTENDAMT"};
inline constexpr QLatin1String Taxable{"TAXABLE"};
} // namespace line

// A vendor (VENDOR) or a customer (CUSTOMER).
namespace party {
inline constexpr QLatin1String VendorCode{"VENDORCODE"};
inline constexpr QLatin1String VendorName{"VENDORNAME"};
inline constexpr QLatin1String CustomerCode{"CUSTOMERCODE"};
inline constexpr QLatin1String CustomerName{"CUSTOMERNAME"};
inline constexpr QLatin1String Address{"ADDRESS"};
inline constexpr QLatin1String City{"CITY"};
inline constexpr QLatin1String State{"ST"};
inline constexpr QLatin1String ZipCode{"ZIPCODE"};
inline constexpr QLatin1String Phone{"PHONE"};
inline constexpr QLatin1String Fax{"FAX"};
inline constexpr QLatin1String Contact{"CONTACT"};
} // namespace party

// An inventory item (INVENT).
namespace item {
inline constexpr QLatin1String ItemCode{"ITEMCODE"};
inline constexpr QLatin1String ItemDesc1{"ITEMDESC1"};
inline constexpr QLatin1String ItemDesc2{"ITEMDESC2"};
inline constexpr QLatin1String UnitType{"UNITTYPE"};
inline constexpr QLatin1String UnitCost{"UNITCOST"};
inline constexpr QLatin1String Markup{"MARKUP"};
inline constexpr QLatin1String Suggested{"SUGGESTED"};
inline constexpr QLatin1String SellPrice{"SELLPRICE"};
inline constexpr QLatin1String Profit{"PROFIT"};
inline constexpr QLatin1String Margin{"MARGIN"};
inline constexpr QLatin1String Category{"CATAGORY"};
inline constexpr QLatin1String VendorCode{"VENDORCODE"};
inline constexpr QLatin1String InventQty{"INVENTQTY"};
inline constexpr QLatin1String InventValue{"INVENTVALUE"};
inline constexpr QLatin1String InventCost{"INVENTCOST"};
} // namespace item

// The company record (Company).
namespace company {
inline constexpr QLatin1String CompanyName{"CompanyName"};
inline constexpr QLatin1String Address{"Address"};
inline constexpr QLatin1String City{"City"};
inline constexpr QLatin1String State{"ST"};
inline constexpr QLatin1String ZipCode{"ZipCode"};
inline constexpr QLatin1String Phone{"Phone"};
inline constexpr QLatin1String Fax{"Fax"};
inline constexpr QLatin1String SalesTax{"SalesTax"};
} // namespace company

// An item category (Catagory).
namespace category {
inline constexpr QLatin1String CategoryDesc{"CatagoryDesc"};
} // namespace category

} // namespace fields
} // namespace qm
