#pragma once
// What the fuzz targets do with one input, shared with the test that replays
// the corpus: parse it as a selection formula (for both order tables) or read
// it as a template. Rejections are expected; crashes and hangs are faults.
#include "formula.h"
#include "reporterror.h"
#include "reporttemplate.h"
#include "schema.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace qm::report::fuzz {

inline void formulaInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char *table : {"POHDR", "QTHDR", "INVENT"}) {
        try {
            const SelectionFormula f = SelectionFormula::parse(text, schema::table(QString::fromLatin1(table)));
            QVariantList values;
            const QString sql = f.toSql(QStringLiteral("m"), values);
            // Every value is bound: the SQL holds one placeholder per value.
            if (sql.count(QLatin1Char('?')) != values.size() || sql.contains(QLatin1Char('\'')))
                __builtin_trap();
            (void)f.describe();
        } catch (const FormulaError &e) {
            (void)formulaErrorText(text, e);
        }
    }
}

inline void templateInput(const uint8_t *data, size_t size)
{
    try {
        (void)ReportTemplate::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                                    QStringLiteral("fuzz.rpt"));
    } catch (const ReportError &) {}
}

} // namespace qm::report::fuzz
