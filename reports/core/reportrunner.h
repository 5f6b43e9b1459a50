#pragma once
// Runs a checked template against the database: one streaming query over the
// report's table (with its look-ups, the template's own selection and the
// selection formula as bound values), the lines of each document by a second
// prepared query, and the bands and data rows handed to a sink as they come.
#include "formula.h"
#include "reportmodel.h"
#include "reporttemplate.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace qm {
class Database;
}

namespace qm::report {

struct RunOptions {
    QDate printDate; // today when not valid
};

class ReportRunner {
public:
    // Reads the company record; throws ReportError.
    ReportRunner(const ReportTemplate &tpl, const Database &db, const SelectionFormula &selection, const RunOptions &options = {});
    ~ReportRunner();
    ReportRunner(const ReportRunner &) = delete;
    ReportRunner &operator=(const ReportRunner &) = delete;

    const ReportMeta &meta() const { return m_meta; }
    // The main query as it is prepared, and its bound values.
    QString mainSql() const { return m_mainSql; }
    QVariantList mainValues() const { return m_mainValues; }

    // Streams the report into the sink; throws ReportError when the data
    // cannot be read.
    void run(BandSink &sink);

private:
    struct Row;
    struct Totals;
    void buildMeta();
    void runList(BandSink &sink);
    void runDocuments(BandSink &sink);

    const ReportTemplate &m_t;
    const Database &m_db;
    const SelectionFormula &m_sel;
    RunOptions m_opt;
    QVariantList m_company;
    ReportMeta m_meta;
    QString m_mainSql;
    QVariantList m_mainValues;
    QString m_lineSql;
};

// How a value is shown on the report: numbers by their display format, dates
// as short dates, empty as empty text.
QString shownText(const QVariant &value, FieldType type, const QString &format);
// How a value is written to the data files: numbers plain with a point,
// dates ISO, text as it is.
QString plainText(const QVariant &value, FieldType type, int decimals, int minDecimals = -1);
// Places after the point in a display format, at most and at least (-1: as
// many as the number needs).
int decimalsOf(const QString &format);
int minDecimalsOf(const QString &format);

} // namespace qm::report
