/*
 * Chains template, formula, database and runner into one call that returns finished pages, and
 * turns FormulaError and DbError into ReportError on the way. The template is loaded first because
 * the formula may name only fields of its table, and a bad formula is reported before the database
 * is opened.
 */
#include "reportengine.h"
#include "database.h"
#include "reporterror.h"

namespace qm::report {

SelectionFormula parseSelection(const QString &formula, const ReportTemplate &tpl)
{
    try {
        return SelectionFormula::parse(formula, *tpl.table);
    } catch (const FormulaError &e) {
        throw ReportError(formulaErrorText(formula, e));
    }
}

std::shared_ptr<Database> openReportDatabase(const QString &path)
{
    if (path.trimmed().isEmpty())
        throw ReportError(QStringLiteral("No database was given for the report (DataFiles(0) is empty)."));
    try {
        return Database::open(path);
    } catch (const DbError &e) {
        throw ReportError(QStringLiteral("The report's database could not be opened: %1").arg(e.description()));
    }
}

std::shared_ptr<LaidOutReport> layoutReport(const QString &templatePath, const QString &databasePath, const QString &formula,
                                            const RunOptions &options)
{
    const ReportTemplate tpl = ReportTemplate::load(templatePath);
    const SelectionFormula selection = parseSelection(formula, tpl);
    auto db = openReportDatabase(databasePath);
    ReportRunner runner(tpl, *db, selection, options);
    auto pages = std::make_shared<LaidOutReport>();
    runner.run(*pages);
    return pages;
}

void writeReportPdf(const QString &templatePath, const QString &databasePath, const QString &formula, const QString &pdfPath,
                    const RunOptions &options)
{
    // The pages are laid out completely before writePdf() touches the file, so a failing run
    // leaves an existing PDF alone.
    writePdf(*layoutReport(templatePath, databasePath, formula, options), pdfPath);
}

} // namespace qm::report
