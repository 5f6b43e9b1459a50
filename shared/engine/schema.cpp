/*
 * Holds the table descriptions and derives from them the SQL that creates a file database. The
 * descriptions are built once, on the first call of tables(), and the lookups, the error wording
 * and the index statements all read that one list, so a field added there reaches its column, its
 * checks and its sort index together. Constraint names are composed when columns are defined and
 * taken apart again by fieldOfConstraint(), so both sides must keep the same form.
 */
#include "schema.h"
#include "dberror.h"
#include "names.h"

#include <tuple>

namespace qm {

// The pointer leads into this table's own vector, so it lasts only as long as the table and an
// unchanged field list; null when no name matches.
const FieldDef *TableDef::field(const QString &n) const
{
    for (const auto &f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// The index follows the order of the field list, which is also the column order in CREATE TABLE.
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

namespace o = fields::order;
namespace l = fields::line;
namespace p = fields::party;
namespace i = fields::item;
namespace c = fields::company;

// Purchase and sales headers differ only in the two party fields. Fields given without a width
// here, such as the party's code and name, get no length check.
std::vector<FieldDef> headerFields(const QString &partyCode, const QString &partyName)
{
    return {
        {o::OrderNo, F::Text, 7},     {o::OrderDate, F::Date},       {o::OrderType, F::Text, 2}, {partyCode, F::Text},
        {partyName, F::Text},         {o::ShipToCode, F::Text},      {o::ShipToName, F::Text},   {o::ShipVia, F::Text, 20},
        {o::Terms, F::Text, 20},      {o::ContactName, F::Text, 20}, {o::Comments, F::Text, 50}, {o::OrderTotal, F::Number},
        {o::TaxableTotal, F::Number}, {o::SalesTax, F::Number},      {o::TaxRate, F::Number},    {o::MiscAmount, F::Number},
        {o::Shipping, F::Number},
    };
}

std::vector<FieldDef> lineFields()
{
    return {
        {l::OrderNo, F::Text, 7},   {l::LineNo, F::Number},      {l::ItemCode, F::Text, 10},  {l::OrderQty, F::Number},
        {l::UnitType, F::Text, 10}, {l::ItemDesc1, F::Text, 40}, {l::ItemDesc2, F::Text, 40}, {l::ItemPrice, F::Number},
        {l::ExtendAmt, F::Number},  {l::Taxable, F::Text, 1},
    };
}

// Vendors and customers share this layout; the code and name fields are passed in because each
// table names its own.
std::vector<FieldDef> partyFields(const QString &code, const QString &name)
{
    return {
        {code, F::Text, 8},      {name, F::Text, 40},    {p::Address, F::Text, 40},
        {p::City, F::Text, 30},  {p::State, F::Text, 2}, {p::ZipCode, F::Text, 10},
        {p::Phone, F::Text, 20}, {p::Fax, F::Text, 20},  {p::Contact, F::Text, 40},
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

// Builds the list in the order createStatements() later makes the tables. Each entry gives name,
// fields, unique field, plain indexes and sort indexes, in that order.
std::vector<TableDef> makeTables()
{
    std::vector<TableDef> t;
    // The order lists show every header field but the tax rate.
    for (const auto &[hdr, det, code, name] :
         {std::tuple{tables::PurchaseHeaders, tables::PurchaseLines, o::VendorCode, o::VendorName},
          std::tuple{tables::SalesHeaders, tables::SalesLines, o::CustomerCode, o::CustomerName}}) {
        auto fields = headerFields(code, name);
        // Must be taken before the fields are moved into the table below, which leaves the local
        // vector without them. The order number is left out because its unique index already
        // serves a sorted list.
        const QStringList sorted = fieldsBut(fields, {o::OrderNo, o::TaxRate});
        t.push_back({hdr, std::move(fields), o::OrderNo, {}, sorted});
        // An order number repeats over the lines of one order, so it gets a plain index here
        // instead of a unique one.
        t.push_back({det, lineFields(), {}, {l::OrderNo}, {}});
    }
    t.push_back({tables::Items,
                 {
                     {i::ItemCode, F::Text, 10},
                     {i::ItemDesc1, F::Text, 40},
                     {i::ItemDesc2, F::Text, 40},
                     {i::UnitType, F::Text, 10},
                     {i::UnitCost, F::Number},
                     {i::Markup, F::Number},
                     {i::Suggested, F::Number},
                     {i::SellPrice, F::Number},
                     {i::Profit, F::Number},
                     {i::Margin, F::Number},
                     {i::Category, F::Text, 10},
                     {i::VendorCode, F::Text, 8},
                     {i::InventQty, F::Number},
                     {i::InventValue, F::Number},
                     {i::InventCost, F::Number},
                 },
                 i::ItemCode,
                 {},
                 {}});
    // Filled in after the push, when the finished entry can supply both its field list and its
    // unique field.
    t.back().sorted = fieldsBut(t.back().fields, {t.back().uniqueField});
    for (const auto &[party, code, name] : {std::tuple{tables::Vendors, p::VendorCode, p::VendorName},
                                            std::tuple{tables::Customers, p::CustomerCode, p::CustomerName}}) {
        auto fields = partyFields(code, name);
        const QStringList sorted = fieldsBut(fields, {code});
        t.push_back({party, std::move(fields), code, {}, sorted});
    }
    // No unique field and no index of either kind, so this table gets a CREATE TABLE statement
    // alone.
    t.push_back({tables::Company,
                 {
                     {c::CompanyName, F::Text, 40},
                     {c::Address, F::Text, 40},
                     {c::City, F::Text, 30},
                     {c::State, F::Text, 2},
                     {c::ZipCode, F::Text, 10},
                     {c::Phone, F::Text, 20},
                     {c::Fax, F::Text, 20},
                     {c::SalesTax, F::Number},
                 },
                 {},
                 {},
                 {}});
    // The single field has a sort index but no unique one, so the same description may occur
    // twice.
    t.push_back({tables::Categories, {{fields::category::CategoryDesc, F::Text, 10}}, {}, {}, {fields::category::CategoryDesc}});
    return t;
}

// Each check is named "TABLE.FIELD" (and the width check of a text field
// "TABLE.FIELD:width"), so that a refused value can be told to the user by
// its field.
QString columnDefinition(const TableDef &t, const FieldDef &f)
{
    const QString q = quoteIdent(f.name);
    // The dot is put inside the quotes, making table and field one identifier that
    // fieldOfConstraint() can split again.
    const QString named = QStringLiteral("CONSTRAINT %1 CHECK").arg(quoteIdent(t.name + QLatin1Char('.') + f.name));
    switch (f.type) {
    case F::Text: {
        // NOCASE makes comparisons, and the indexes on the column, ignore the case of ASCII
        // letters. Null passes, so an empty field is never refused here.
        QString def = QStringLiteral("%1 TEXT COLLATE NOCASE %2 (%1 IS NULL OR typeof(%1) = 'text')").arg(q, named);
        // A second check under its own name, so that text that is too long can be told from a
        // value that is not text. A width of 7 accepts 7 characters and refuses 8.
        if (f.width > 0)
            def += QStringLiteral(" CONSTRAINT %1 CHECK (%2 IS NULL OR length(%2) <= %3)")
                       .arg(quoteIdent(t.name + QLatin1Char('.') + f.name + QStringLiteral(":width")), q)
                       .arg(f.width);
        return def;
    }
    case F::Number:
        return QStringLiteral("%1 REAL %2 (%1 IS NULL OR typeof(%1) IN ('real', 'integer'))").arg(q, named);
    // The pattern fixes the shape and the lower bound shuts out year 0000. 2023-02-30 passes both,
    // but comes back from julianday as 2023-03-02 and is refused.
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

// The list is never changed after it is built, so pointers and references into it stay valid while
// the program runs.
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

// For callers that cannot go on without the table; findTable() is the one to use where an unknown
// name is an ordinary case.
const TableDef &table(const QString &name)
{
    if (const TableDef *t = findTable(name))
        return *t;
    throw DbError(ErrUnknownField, QStringLiteral("The database has no table named '%1'.").arg(name));
}

// Takes the name apart in reverse: suffix, table, field. POHDR.VENDORNAME:width gives the table
// POHDR, the field VENDORNAME and a true width flag.
const FieldDef *fieldOfConstraint(const QString &constraint, const TableDef **tableOut, bool *isWidth)
{
    QString name = constraint.trimmed();
    const bool width = name.endsWith(QStringLiteral(":width"));
    if (width)
        name.chop(6);
    // Set even when the lookup then fails, whereas tableOut is written only on success; a caller
    // should give its table pointer a starting value.
    if (isWidth)
        *isWidth = width;
    const int dot = int(name.indexOf(QLatin1Char('.')));
    // Refuses a name with no dot (-1) and one that starts with a dot (0), as neither holds a table
    // name.
    if (dot <= 0)
        return nullptr;
    const TableDef *t = findTable(name.left(dot));
    const FieldDef *f = t ? t->field(name.mid(dot + 1)) : nullptr;
    if (f && tableOut)
        *tableOut = t;
    return f;
}

// A quote inside the name is doubled before the outer pair is added, so a"b becomes "a""b" and
// cannot end the identifier early.
QString quoteIdent(const QString &name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The statements must run in the order given, since each index needs its table to exist.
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
        // Plain, unique and sort indexes share the name form TABLE_FIELD, so a field may stand in
        // only one of the three roles; a second index on it would meet a name already taken.
        for (const auto &ix : t.indexed)
            out << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                       .arg(quoteIdent(t.name + QStringLiteral("_") + ix), quoteIdent(t.name), quoteIdent(ix));
        for (const auto &ix : t.sorted)
            out << sortIndexStatement(t, ix);
    }
    // Both numbers go into the file's header, not into a table, so they can be read without
    // knowing any table.
    out << QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId);
    out << QStringLiteral("PRAGMA user_version = %1").arg(Version);
    return out;
}

QString sortIndexName(const TableDef &t, const QString &field)
{
    const FieldDef *f = t.field(field);
    // The lookup ignores case, but the name is built from the declared spelling, so every spelling
    // of a field leads to the same index.
    if (!f || !t.sorted.contains(f->name, Qt::CaseInsensitive))
        return {};
    return t.name + QStringLiteral("_") + f->name;
}

// Can be run again on a file that already has the index; an empty result means there is nothing to
// run.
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
