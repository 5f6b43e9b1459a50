#include "serverschema.h"
#include "schema.h"

namespace qm::serverschema {

namespace {

QString constraintName(const TableDef &t, const FieldDef &f, const char *suffix = "")
{
    return schema::quoteIdent(t.name + QLatin1Char('.') + f.name + QLatin1String(suffix));
}

QString columnDefinition(const TableDef &t, const FieldDef &f)
{
    const QString q = schema::quoteIdent(f.name);
    switch (f.type) {
    case FieldType::Text: {
        QString def = q + QStringLiteral(" citext");
        if (f.width > 0)
            def +=
                QStringLiteral(" CONSTRAINT %1 CHECK (char_length(%2) <= %3)").arg(constraintName(t, f, ":width"), q).arg(f.width);
        return def;
    }
    case FieldType::Number:
        // Finite numbers only, as the file keeps them: the server's float
        // would take 'NaN' and 'Infinity' as text.
        return QStringLiteral("%1 double precision CONSTRAINT %2 CHECK (%1 BETWEEN -1.7976931348623157e308 AND "
                              "1.7976931348623157e308)")
            .arg(q, constraintName(t, f));
    case FieldType::Date:
        return QStringLiteral("%1 date CONSTRAINT %2 CHECK (%1 BETWEEN '0001-01-01' AND '9999-12-31')").arg(q, constraintName(t, f));
    }
    return {};
}

} // namespace

QStringList createStatements()
{
    QStringList out;
    out << QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext");
    // Letters compared as the file's patterns compare them: lower case also
    // outside ASCII (by ICU, whatever the database's own character type),
    // composed alike, the sharp s as "ss". "*" and "?" become LIKE's "%" and
    // "_", and LIKE's own marks in the pattern stand for themselves.
    out << QStringLiteral("CREATE OR REPLACE FUNCTION qm_fold(v text) RETURNS text LANGUAGE sql IMMUTABLE "
                          "PARALLEL SAFE STRICT RETURN replace(normalize(lower(v COLLATE \"und-x-icu\"), NFC), 'ß', 'ss')");
    out << QStringLiteral("CREATE OR REPLACE FUNCTION qm_like(p text, v text) RETURNS boolean LANGUAGE sql IMMUTABLE "
                          "PARALLEL SAFE RETURN coalesce(p = '*' AND v IS NOT NULL OR qm_fold(v) LIKE "
                          "replace(replace(replace(replace(replace(qm_fold(p), '\\', '\\\\'), '%', '\\%'), '_', '\\_'), "
                          "'*', '%'), '?', '_'), false)");
    for (const auto &t : schema::tables()) {
        QStringList cols;
        for (const auto &f : t.fields)
            cols << columnDefinition(t, f);
        // Last, so that a plain INSERT ... VALUES in field order fills the
        // fields and leaves the key to the server.
        cols << QStringLiteral("rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
        out << QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(schema::quoteIdent(t.name), cols.join(QStringLiteral(",\n  ")));
        // Named as the file names its checks, so a duplicate is told by its field.
        if (!t.uniqueField.isEmpty())
            out << QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                       .arg(schema::quoteIdent(t.name + QLatin1Char('.') + t.uniqueField), schema::quoteIdent(t.name),
                            schema::quoteIdent(t.uniqueField));
        for (const auto &ix : t.indexed)
            out << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                       .arg(schema::quoteIdent(t.name + QLatin1Char('_') + ix), schema::quoteIdent(t.name), schema::quoteIdent(ix));
        // The indexes a sorted list reads its rows by, as on the file, where
        // empty fields sort first.
        for (const auto &ix : t.sorted)
            out << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3 NULLS FIRST, rowid)")
                       .arg(schema::quoteIdent(schema::sortIndexName(t, ix)), schema::quoteIdent(t.name),
                            schema::quoteIdent(t.field(ix)->name));
    }
    out << QStringLiteral("CREATE TABLE %1 (application_id integer NOT NULL, version integer NOT NULL)")
               .arg(QLatin1String(MarkerTable));
    out << QStringLiteral("INSERT INTO %1 VALUES (%2, %3)").arg(QLatin1String(MarkerTable)).arg(schema::ApplicationId).arg(schema::Version);
    return out;
}

QString caseFoldingCheck()
{
    // citext folds letters by the database's character type: only under "C"
    // does it fold ASCII letters alone, as the file's keys and sorting do.
    return QStringLiteral("SELECT current_setting('server_encoding') = 'UTF8' AND 'A100'::citext = 'a100'::citext "
                          "AND 'É'::citext <> 'é'::citext AND '9999'::citext > '10000'::citext AND 'b'::citext > 'A'::citext "
                          "AND qm_like('é*', 'ÉCOLE')");
}

} // namespace qm::serverschema
