#pragma once
// The engine's entry points beside the report control: a template run on a
// database file into pages, or straight into a PDF file. Every failure is a
// ReportError with a text for the user.
#include "formula.h"
#include "pagelayout.h"
#include "reportrunner.h"
#include "reporttemplate.h"

#include <QString>
#include <memory>

namespace qm {
class Database;
}

namespace qm::report {

// The selection formula for the template's table; a rejected formula becomes
// a ReportError saying where and why.
SelectionFormula parseSelection(const QString &formula, const ReportTemplate &tpl);
// Opens the report's database as every program of the suite does.
std::shared_ptr<Database> openReportDatabase(const QString &path);

std::shared_ptr<LaidOutReport> layoutReport(const QString &templatePath, const QString &databasePath, const QString &formula = {},
                                            const RunOptions &options = {});
void writeReportPdf(const QString &templatePath, const QString &databasePath, const QString &formula, const QString &pdfPath,
                    const RunOptions &options = {});

} // namespace qm::report
