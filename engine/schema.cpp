/*
 * Describes the order database's tables as data and turns that description into SQL. The table
 * list is built once, on first use, and the lookups, the constraint parser and the statement
 * builders all read it, so a field added there reaches its CREATE TABLE text and its checks
 * together. Check names link two directions of work: columnDefinition writes them into the SQL,
 * and fieldOfConstraint takes them apart again when the engine refuses a value. Lookups by table
 * or field name ignore case.
 */
#include "schema.h"
#include "dberror.h"

#include <tuple>

namespace qm {

// The pointer leads into this table's own vector, so it is good only as long as the TableDef lives
// and its fields are not changed. An unknown name gives null.
const FieldDef *TableDef::field(const QString &n) const
{
    for (const auto &f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// The index follows the order of the field list, which is also the column order createStatements
// writes. An unknown name gives -1, so test for it before indexing.
int TableDef::fieldIndex(const QString &n) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

namespace schema {
namespace {

using F = FieldType;

// The number after a type is the greatest length in characters, which columnDefinition turns into
// a width check. The two party names are parameters because purchase orders name a vendor and
// quotes a customer.
std::vector<FieldDef> headerFields(const QString &partyCode, const QString &partyName)
{
    return {
        {QStringLiteral("ORDERNO"), F::Text, 7},
        {QStringLiteral("ORDERDATE"), F::Date},
        {QStringLiteral("ORDERTYPE"), F::Text, 2},
        {partyCode, F::Text},
        {partyName, F::Text},
        {QStringLiteral("SHIPTOCODE"), F::Text},
        {QStringLiteral("SHIPTONAME"), F::Text},
        {QStringLiteral("SHIPVIA"), F::Text, 20},
        {QStringLiteral("TERMS"), F::Text, 20},
        {QStringLiteral("CONTACTNAME"), F::Text, 20},
        {QStringLiteral("COMMENTS"), F::Text, 50},
        {QStringLiteral("ORDERTOTAL"), F::Number},
        {QStringLiteral("TAXABLETOTAL"), F::Number},
        {QStringLiteral("SALESTAX"), F::Number},
        {QStringLiteral("TAXRATE"), F::Number},
        {QStringLiteral("MISCAMOUNT"), F::Number},
        {QStringLiteral("SHIPPING"), F::Number},
    };
}

// ORDERNO has the same width here as in the header fields, since its value ties a line to its
// header. No foreign key is declared, so the engine itself does not refuse a line without a
// header.
std::vector<FieldDef> lineFields()
{
    return {
        {QStringLiteral("ORDERNO"), F::Text, 7},
        {QStringLiteral("LINENO"), F::Number},
        {QStringLiteral("ITEMCODE"), F::Text, 10},
        {QStringLiteral("ORDERQTY"), F::Number},
        {QStringLiteral("UNITTYPE"), F::Text, 10},
        {QStringLiteral("ITEMDESC1"), F::Text, 40},
        {QStringLiteral("ITEMDESC2"), F::Text, 40},
        {QStringLiteral("ITEMPRICE"), F::Number},
        {QStringLiteral("EXTENDAMT"), F::Number},
        {QStringLiteral("TAXABLE"), F::Text, 1},
    };
}

// Shared by VENDOR and CUSTOMER, which differ only in the names of their first two fields. The
// code's width of 8 agrees with VENDORCODE in INVENT.
std::vector<FieldDef> partyFields(const QString &code, const QString &name)
{
    return {
        {code, F::Text, 8},
        {name, F::Text, 40},
        {QStringLiteral("ADDRESS"), F::Text, 40},
        {QStringLiteral("CITY"), F::Text, 30},
        {QStringLiteral("ST"), F::Text, 2},
        {QStringLiteral("ZIPCODE"), F::Text, 10},
        {QStringLiteral("PHONE"), F::Text, 20},
        {QStringLiteral("FAX"), F::Text, 20},
        {QStringLiteral("CONTACT"), F::Text, 40},
    };
}

// Every field of the list but those given.
QStringList fieldsBut(const std::vector<FieldDef> &fields, const QStringList &except)
{
    QStringList out;
    for (const auto &f : fields)
        if (!except.contains(f.name, Qt::CaseInsensitive))
            out << f.name;
    return out;
}

// Each entry gives, in this order, the name, the fields, the unique field, the fields with a plain
// index and the fields with a sort index. An empty unique field means that createStatements makes
// no unique index for the table.
std::vector<TableDef> makeTables()
{
    const QString orderno = QStringLiteral("ORDERNO");
    std::vector<TableDef> t;
    // The order lists show every header field but the tax rate.
    for (const auto &[hdr, det, code, name] : {std::tuple{"POHDR", "PODET", "VENDORCODE", "VENDORNAME"},
                                               std::tuple{"QTHDR", "QTDET", "CUSTOMERCODE", "CUSTOMERNAME"}}) {
        auto fields = headerFields(QString::fromLatin1(code), QString::fromLatin1(name));
        // This must be worked out before the next line moves the fields away. Of the 17 header
        // fields, ORDERNO and TAXRATE are left out, so each header table gets 15 sort indexes.
        const QStringList sorted = fieldsBut(fields, {orderno, QStringLiteral("TAXRATE")});
        t.push_back({QString::fromLatin1(hdr), std::move(fields), orderno, {}, sorted});
        // Many lines share one order number, so it gets a plain index here and not a unique one.
        t.push_back({QString::fromLatin1(det), lineFields(), {}, {orderno}, {}});
    }
    t.push_back({QStringLiteral("INVENT"),
                 {
                     {QStringLiteral("ITEMCODE"), F::Text, 10},
                     {QStringLiteral("ITEMDESC1"), F::Text, 40},
                     {QStringLiteral("ITEMDESC2"), F::Text, 40},
                     {QStringLiteral("UNITTYPE"), F::Text, 10},
                     {QStringLiteral("UNITCOST"), F::Number},
                     {QStringLiteral("MARKUP"), F::Number},
                     {QStringLiteral("SUGGESTED"), F::Number},
                     {QStringLiteral("SELLPRICE"), F::Number},
                     {QStringLiteral("PROFIT"), F::Number},
                     {QStringLiteral("MARGIN"), F::Number},
                     {QStringLiteral("CATAGORY"), F::Text, 10},
                     {QStringLiteral("VENDORCODE"), F::Text, 8},
                     {QStringLiteral("INVENTQTY"), F::Number},
                     {QStringLiteral("INVENTVALUE"), F::Number},
                     {QStringLiteral("INVENTCOST"), F::Number},
                 },
                 QStringLiteral("ITEMCODE"),
                 {},
                 {}});
    // The INVENT fields are written in place above, so the sort list can only be filled in once
    // the entry is in the vector.
    t.back().sorted = fieldsBut(t.back().fields, {t.back().uniqueField});
    for (const QString &party : {QStringLiteral("VENDOR"), QStringLiteral("CUSTOMER")}) {
        const QString code = party + QStringLiteral("CODE");
        auto fields = partyFields(code, party + QStringLiteral("NAME"));
        const QStringList sorted = fieldsBut(fields, {code});
        t.push_back({party, std::move(fields), code, {}, sorted});
    }
    t.push_back({QStringLiteral("Company"),
                 {
                     {QStringLiteral("CompanyName"), F::Text, 40},
                     {QStringLiteral("Address"), F::Text, 40},
                     {QStringLiteral("City"), F::Text, 30},
                     {QStringLiteral("ST"), F::Text, 2},
                     {QStringLiteral("ZipCode"), F::Text, 10},
                     {QStringLiteral("Phone"), F::Text, 20},
                     {QStringLiteral("Fax"), F::Text, 20},
                     {QStringLiteral("SalesTax"), F::Number},
                 },
                 {},
                 {},
                 {}});
    t.push_back(
        {QStringLiteral("Catagory"), {{QStringLiteral("CatagoryDesc"), F::Text, 10}}, {}, {}, {QStringLiteral("CatagoryDesc")}});
    return t;
}

// Each check is named "TABLE.FIELD" (and the width check of a text field
// "TABLE.FIELD:width"), so that a refused value can be told to the user by
// its field.
QString columnDefinition(const TableDef &t, const FieldDef &f)
{
    // A null must pass by the IS NULL half of each check: typeof() of a null is 'null', so the
    // type test alone would refuse an empty field.
    const QString q = quoteIdent(f.name);
    const QString named = QStringLiteral("CONSTRAINT %1 CHECK").arg(quoteIdent(t.name + QLatin1Char('.') + f.name));
    switch (f.type) {
    case F::Text: {
        QString def = QStringLiteral("%1 TEXT COLLATE NOCASE %2 (%1 IS NULL OR typeof(%1) = 'text')").arg(q, named);
        // For ORDERTYPE in POHDR, of width 2, this adds CONSTRAINT "POHDR.ORDERTYPE:width" CHECK
        // ("ORDERTYPE" IS NULL OR length("ORDERTYPE") <= 2). A separate name lets the caller tell
        // too long from not text.
        if (f.width > 0)
            def += QStringLiteral(" CONSTRAINT %1 CHECK (%2 IS NULL OR length(%2) <= %3)")
                       .arg(quoteIdent(t.name + QLatin1Char('.') + f.name + QStringLiteral(":width")), q)
                       .arg(f.width);
        return def;
    }
    case F::Number:
        return QStringLiteral("%1 REAL %2 (%1 IS NULL OR typeof(%1) IN ('real', 'integer'))").arg(q, named);
    // GLOB fixes the form, as julianday() also accepts times and other spellings. The last
    // comparison uses IS because a CHECK that yields null passes: with =, a text julianday()
    // cannot read would get through. '2023-02-30' comes back as '2023-03-02' and is refused.
    case F::Date:
        // date(julianday(x)) gives x back only for a real calendar day: SQLite's
        // date() alone lets a 30 February through.
        return QStringLiteral("%1 TEXT %2 (%1 IS NULL OR (typeof(%1) = 'text' AND "
                              "%1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' AND "
                              "%1 >= '0001-01-01' AND date(julianday(%1)) IS %1))")
            .arg(q, named);
    }
    return {};
}

} // namespace

// The list is constant and lives until the program ends, so pointers and references that findTable
// and table hand out may be kept.
const std::vector<TableDef> &tables()
{
    static const std::vector<TableDef> t = makeTables();
    return t;
}

const TableDef *findTable(const QString &name)
{
    for (const auto &t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// For callers that need the table to exist: an unknown name throws, where findTable returns null.
const TableDef &table(const QString &name)
{
    if (const TableDef *t = findTable(name))
        return *t;
    throw DbError(ErrUnknownField, QStringLiteral("The database has no table named '%1'.").arg(name));
}

// Undoes the naming of columnDefinition: "POHDR.ORDERTYPE:width" loses its last 6 characters,
// splits at the dot at index 5 and gives ORDERTYPE with isWidth true. Either out pointer may be
// null. tableOut is written only when the field is found, so the caller must set it beforehand,
// while isWidth is written in every case.
const FieldDef *fieldOfConstraint(const QString &constraint, const TableDef **tableOut, bool *isWidth)
{
    QString name = constraint.trimmed();
    const bool width = name.endsWith(QStringLiteral(":width"));
    if (width)
        name.chop(6);
    if (isWidth)
        *isWidth = width;
    const int dot = int(name.indexOf(QLatin1Char('.')));
    // Covers both a name without a dot (-1) and one with nothing before it (0).
    if (dot <= 0)
        return nullptr;
    const TableDef *t = findTable(name.left(dot));
    const FieldDef *f = t ? t->field(name.mid(dot + 1)) : nullptr;
    if (f && tableOut)
        *tableOut = t;
    return f;
}

// Check names hold a dot and sometimes a colon, which SQL takes only inside quotes. A quote within
// the name is doubled, so a"b becomes "a""b".
QString quoteIdent(const QString &name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The statements must run in the order given, since an index needs its table. Index names share
// one namespace in a database, hence the table name in front: VENDOR_PHONE and CUSTOMER_PHONE.
QStringList createStatements()
{
    QStringList out;
    for (const auto &t : tables()) {
        QStringList cols;
        for (const auto &f : t.fields) {
            cols << columnDefinition(t, f);
        }
        out << QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(quoteIdent(t.name), cols.join(QStringLiteral(",\n  ")));
        // A named unique index rather than a column constraint, so that a repair
        // tool can drop and rebuild it.
        if (!t.uniqueField.isEmpty())
            out << QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                       .arg(quoteIdent(t.name + QStringLiteral("_") + t.uniqueField), quoteIdent(t.name),
                            quoteIdent(t.uniqueField));
        for (const auto &ix : t.indexed)
            out << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                       .arg(quoteIdent(t.name + QStringLiteral("_") + ix), quoteIdent(t.name), quoteIdent(ix));
        for (const auto &ix : t.sorted)
            out << sortIndexStatement(t, ix);
    }
    // Both numbers land in the file's header, where the backend's checkHeader reads them before it
    // opens a database.
    out << QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId);
    out << QStringLiteral("PRAGMA user_version = %1").arg(Version);
    return out;
}

// Empty when the field is unknown or is not in the table's sorted list. The name takes the
// schema's spelling, not the caller's, so "terms" in POHDR gives POHDR_TERMS.
QString sortIndexName(const TableDef &t, const QString &field)
{
    const FieldDef *f = t.field(field);
    if (!f || !t.sorted.contains(f->name, Qt::CaseInsensitive))
        return {};
    return t.name + QStringLiteral("_") + f->name;
}

// IF NOT EXISTS lets the statement run on a database that already has the index. A name that is
// not empty proves the field exists, so the lookup below cannot give null.
QString sortIndexStatement(const TableDef &t, const QString &field)
{
    const QString name = sortIndexName(t, field);
    if (name.isEmpty())
        return {};
    // No collation is named: the index takes the field's own, the one its
    // ORDER BY sorts in, so the engine reads the list straight from it.
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(quoteIdent(name), quoteIdent(t.name), quoteIdent(t.field(field)->name));
}

} // namespace schema
} // namespace qm
