/*
 * Carries out a report run from the properties set on the control. setAction() loads the template,
 * checks what the destination needs, parses the selection, opens the database and then feeds a
 * ReportRunner into a preview window, a printer or a file. Failures travel as exceptions to the
 * end of setAction(), where they become LastErrorString, the failed() signal and a false result.
 */
#include "reportcontrol.h"
#include "busycursor.h"
#include "database.h"
#include "fileexport.h"
#include "formula.h"
#include "pagelayout.h"
#include "previewwindow.h"
#include "printpages.h"
#include "reportengine.h"
#include "reporterror.h"
#include "reportrunner.h"
#include "reporttemplate.h"

#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

namespace qm::report {

struct ReportControl::Private {
    // The preview deletes itself when closed; QPointer then turns null, so lastPreview() never
    // returns a dangling pointer.
    QPointer<PreviewWindow> lastPreview;
};

ReportControl::ReportControl(QObject *parent) : QObject(parent), d(new Private) {}

ReportControl::~ReportControl() { delete d; }

PreviewWindow *ReportControl::lastPreview() const { return d->lastPreview.data(); }

namespace {

// The busy pointer for the run, unless the caller shows it already.
struct BusyScope {
    // Noted before the constructor body runs. If the caller already shows the busy pointer, mine
    // is false and the destructor leaves the pointer alone.
    bool mine = !cursor::isBusy();
    BusyScope()
    {
        if (mine)
            cursor::busy();
    }
    ~BusyScope()
    {
        if (mine)
            cursor::normal();
    }
};

} // namespace

bool ReportControl::setAction(int action)
{
    // Cleared first, so that after a successful run no message of an earlier one remains.
    LastErrorString.clear();
    QString error;
    try {
        if (action != 1)
            throw ReportError(QStringLiteral("Action %1 is not known; set Action to 1 to run the report.").arg(action));

        const ReportTemplate tpl = ReportTemplate::load(ReportFileName);

        // What the destination needs, before any data is read.
        FileType fileType = FileType::CommaSeparated;
        QPrinterInfo printerInfo;
        // This first switch only checks and throws; the work is done in the second. A bad copy
        // count, type or path thus stops the run before the database is opened.
        switch (Destination) {
        case ToWindow:
            break;
        case ToPrinter:
            if (CopiesToPrinter < 1)
                throw ReportError(QStringLiteral("The number of copies must be at least 1 (it is %1); "
                                                 "enter the number of copies in the Printer Options and accept it.")
                                      .arg(CopiesToPrinter));
            if (CopiesToPrinter > 32767)
                throw ReportError(QStringLiteral("The number of copies must be at most 32767 (it is %1).").arg(CopiesToPrinter));
            printerInfo = QPrinterInfo::defaultPrinter();
            if (printerInfo.isNull())
                throw ReportError(QStringLiteral("No printer is available: no default printer is set up on this computer. "
                                                 "Send the report to the window or to a file instead."));
            break;
        case ToFile:
            if (!PrintFileType)
                throw ReportError(QStringLiteral("No output file type was chosen (PrintFileType is empty); "
                                                 "choose one of the types in the Print To File Settings."));
            fileType = knownFileType(*PrintFileType);
            checkOutputPath(PrintFileName);
            break;
        case -1:
            throw ReportError(QStringLiteral("No destination was chosen for the report; choose Window, Printer or File."));
        default:
            throw ReportError(
                QStringLiteral("The destination %1 is not known; it is 0 (window), 1 (printer) or 2 (file).").arg(Destination));
        }

        // The type needs its full name because the member SelectionFormula hides it inside this
        // class.
        const qm::report::SelectionFormula selection = parseSelection(SelectionFormula, tpl);
        // value(0) yields an empty string for an empty list, where indexing would be out of range.
        auto db = openReportDatabase(DataFiles.value(0));

        // Declared inside the try block, so unwinding restores the pointer before a catch clause
        // runs and before failed() is emitted.
        BusyScope busy;
        RunOptions opt;
        opt.printDate = PrintDate;
        ReportRunner runner(tpl, *db, selection, opt);
        // No default is needed here, as the first switch has thrown for other destinations.
        switch (Destination) {
        case ToWindow: {
            // Shared ownership lets the pages outlive this call: the preview holds them until it
            // is closed.
            auto pages = std::make_shared<LaidOutReport>();
            runner.run(*pages);
            // A parent that is not a widget gives a null owner, and the preview then opens without
            // a parent.
            QWidget *owner = qobject_cast<QWidget *>(parent());
            auto *w = new PreviewWindow(pages, owner ? owner->window() : nullptr);
            d->lastPreview = w;
            w->show();
            w->raise();
            break;
        }
        case ToPrinter: {
            LaidOutReport pages;
            runner.run(pages);
            QPrinter printer(printerInfo, QPrinter::HighResolution);
            if (!printer.isValid())
                throw ReportError(QStringLiteral("The printer %1 cannot be used.").arg(printerInfo.printerName()));
            printer.setCopyCount(CopiesToPrinter);
            printPages(pages, printer);
            break;
        }
        case ToFile:
            exportReport(runner, fileType, PrintFileName);
            break;
        }
        return true;
    } catch (const ReportError &e) {
        error = e.text();
    } catch (const DbError &e) {
        error = QStringLiteral("The report could not be made: %1").arg(e.description());
    } catch (const std::exception &e) {
        error = QStringLiteral("The report could not be made: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    // Set before the signal, so a slot connected to failed() can already read LastErrorString.
    LastErrorString = error;
    Q_EMIT failed(error);
    return false;
}

} // namespace qm::report
