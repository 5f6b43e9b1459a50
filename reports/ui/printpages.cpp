/*
 * Paints a laid-out report page by page on a printer and turns each failure to start, advance or
 * finish into a ReportError naming the printer.
 */
#include "printpages.h"
#include "reporterror.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace qm::report {

void printPages(const LaidOutReport &report, QPrinter &printer)
{
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(report));
    printer.setDocName(report.meta().title);
    QPainter p;
    if (!p.begin(&printer))
        throw ReportError(QStringLiteral("The printer %1 could not be started.").arg(printer.printerName()));
    for (int i = 0; i < report.pageCount(); ++i) {
        // begin() has already opened the first page, so newPage() is needed only from the second
        // on.
        if (i > 0 && !printer.newPage())
            throw ReportError(QStringLiteral("The printer %1 did not take page %2.").arg(printer.printerName()).arg(i + 1));
        paintPage(p, report, i);
    }
    if (!p.end())
        throw ReportError(QStringLiteral("The printer %1 did not take the report.").arg(printer.printerName()));
}

} // namespace qm::report
