/*
 * Shows a laid-out report one page at a time and sends it to a printer or a PDF file. Page
 * buttons, keys, zoom choices and resizing change the page or zoom state and then call refresh(),
 * which renders the current page afresh as an image. Printing and PDF output work from the report
 * itself, so the zoom on screen does not affect them. The report is shared and const, and the
 * window keeps it alive.
 */
#include "previewwindow.h"

#include "messagebox.h"
#include "pagelayout.h"
#include "printpages.h"
#include "reporterror.h"
#include <QTimer>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qm::report {

namespace {
// Page geometry is in points, 72 to the inch, so multiplying by kScreenDpi / 72 gives pixels at
// zoom 1.0: a width of 612 points becomes 816 pixels.
const double kScreenDpi = 96.0;
}

PreviewWindow::PreviewWindow(std::shared_ptr<const LaidOutReport> report, QWidget *parent)
    : QWidget(parent, Qt::Window), m_report(std::move(report))
{
    setObjectName(QStringLiteral("ReportPreview"));
    // The window deletes itself when closed, so it must be created with new, and a pointer kept
    // elsewhere has to notice its deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_report->meta().title);

    auto make = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    m_first = make(QStringLiteral("cmdFirst"), QStringLiteral("|<"));
    m_prev = make(QStringLiteral("cmdPrevious"), QStringLiteral("<"));
    m_next = make(QStringLiteral("cmdNext"), QStringLiteral(">"));
    m_last = make(QStringLiteral("cmdLast"), QStringLiteral(">|"));
    m_first->setToolTip(QStringLiteral("First page"));
    m_prev->setToolTip(QStringLiteral("Previous page (Page Up)"));
    m_next->setToolTip(QStringLiteral("Next page (Page Down)"));
    m_last->setToolTip(QStringLiteral("Last page"));
    // The arrow captions say nothing when read aloud: the buttons are named
    // by what they do.
    for (QPushButton *b : {m_first, m_prev, m_next, m_last})
        b->setAccessibleName(b->toolTip().section(QStringLiteral(" ("), 0, 0));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setMinimumWidth(110);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cboZoom"));
    // The item data tells zoomChosen() what to do: 0 fits the width, a negative value fits the
    // whole page, and a positive value is the zoom factor itself, such as 0.75 for 75%.
    m_zoomBox->addItem(QStringLiteral("Fit Width"), 0.0);
    m_zoomBox->addItem(QStringLiteral("Whole Page"), -1.0);
    for (int z : {50, 75, 100, 125, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    auto *zoomLabel = new QLabel(QStringLiteral("&Zoom:"), this);
    zoomLabel->setObjectName(QStringLiteral("lblZoom"));
    zoomLabel->setBuddy(m_zoomBox);
    m_print = make(QStringLiteral("cmdPrint"), QStringLiteral("&Print..."));
    m_pdf = make(QStringLiteral("cmdSavePdf"), QStringLiteral("Save as P&DF..."));
    m_close = make(QStringLiteral("cmdClose"), QStringLiteral("&Close"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_first);
    bar->addWidget(m_prev);
    bar->addWidget(m_pageLabel);
    bar->addWidget(m_next);
    bar->addWidget(m_last);
    bar->addSpacing(12);
    bar->addWidget(zoomLabel);
    bar->addWidget(m_zoomBox);
    bar->addStretch();
    bar->addWidget(m_print);
    bar->addWidget(m_pdf);
    bar->addWidget(m_close);

    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("lblPageImage"));
    m_image->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrPage"));
    m_scroll->setWidget(m_image);
    // Lets the label grow to the viewport, so a page smaller than the view is centred in it.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addWidget(m_scroll, 1);

    connect(m_first, &QPushButton::clicked, this, &PreviewWindow::firstPage);
    connect(m_prev, &QPushButton::clicked, this, &PreviewWindow::previousPage);
    connect(m_next, &QPushButton::clicked, this, &PreviewWindow::nextPage);
    connect(m_last, &QPushButton::clicked, this, &PreviewWindow::lastPage);
    connect(m_print, &QPushButton::clicked, this, &PreviewWindow::printReport);
    connect(m_pdf, &QPushButton::clicked, this, &PreviewWindow::savePdf);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // activated is emitted for a choice by the user, not when code changes the index.
    connect(m_zoomBox, &QComboBox::activated, this, &PreviewWindow::zoomChosen);

    // First size: the paper at zoom 1.0 plus room for the buttons and margins, at most 900 high
    // and at most 90% of the available screen. Paper of 612 by 792 points is 816 by 1056 pixels,
    // which asks for 876 by 900.
    const QSize paper(int(m_report->geometry().paperWidth * kScreenDpi / 72),
                      int(m_report->geometry().paperHeight * kScreenDpi / 72));
    QSize want(paper.width() + 60, std::min(paper.height() + 90, 900));
    if (const QScreen *s = screen())
        want = want.boundedTo(s->availableSize() * 0.9);
    resize(want);
    refresh();
}

PreviewWindow::~PreviewWindow() = default;

int PreviewWindow::pageCount() const { return m_report->pageCount(); }

void PreviewWindow::setCurrentPage(int page)
{
    // Out-of-range pages are pulled to the nearest valid one, which lets the navigation slots add
    // or subtract 1 unchecked. The inner max keeps the upper bound at 0 for a report without
    // pages, as clamp needs bounds in order.
    const int p = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (p == m_page)
        return;
    m_page = p;
    refresh();
    // The new page starts at its top; otherwise it would appear at the scroll position of the page
    // before.
    m_scroll->verticalScrollBar()->setValue(0);
}

void PreviewWindow::firstPage() { setCurrentPage(0); }
void PreviewWindow::previousPage() { setCurrentPage(m_page - 1); }
void PreviewWindow::nextPage() { setCurrentPage(m_page + 1); }
void PreviewWindow::lastPage() { setCurrentPage(pageCount() - 1); }

void PreviewWindow::setZoom(double zoom)
{
    // Leaves the fit mode first, or refresh() would replace the given zoom with fitZoom().
    m_fit = 0;
    m_zoom = std::clamp(zoom, 0.1, 4.0);
    refresh();
}

void PreviewWindow::zoomChosen(int index)
{
    const double z = m_zoomBox->itemData(index).toDouble();
    if (z == 0.0) {
        m_fit = 1;
    } else if (z < 0) {
        m_fit = 2;
    } else {
        m_fit = 0;
        m_zoom = z;
    }
    refresh();
}

// Works out the zoom at which the page fits the viewport with 24 pixels to spare. A viewport 840
// wide and a page 816 wide give (840 - 24) / 816 = 1.0. Whole page takes the smaller of the width
// and height ratios. The clamp also covers a viewport of under 24 pixels, where the ratio would be
// negative.
double PreviewWindow::fitZoom() const
{
    const PageGeometry &g = m_report->geometry();
    const QSize view = m_scroll->viewport()->size();
    const double w = g.paperWidth * kScreenDpi / 72, h = g.paperHeight * kScreenDpi / 72;
    const double zw = (view.width() - 24) / w;
    if (m_fit == 2)
        return std::clamp(std::min(zw, (view.height() - 24) / h), 0.1, 4.0);
    return std::clamp(zw, 0.1, 4.0);
}

// Brings the label, buttons and page image in line with m_page, m_fit and m_zoom; call it after
// changing one of them. In a fit mode m_zoom is worked out again here, so zoom() reports the
// factor in use.
void PreviewWindow::refresh()
{
    if (m_fit != 0)
        m_zoom = fitZoom();
    const int n = pageCount();
    // Pages count from 0 inside and from 1 on the label; an empty report reads "Page 0 of 0".
    m_pageLabel->setText(QStringLiteral("Page %1 of %2").arg(n ? m_page + 1 : 0).arg(n));
    m_first->setEnabled(m_page > 0);
    m_prev->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < n);
    m_last->setEnabled(m_page + 1 < n);
    const double ratio = devicePixelRatioF();
    // Rendered in device pixels and then marked with the same ratio, so the page keeps its size
    // but stays sharp: zoom 1.0 on a screen of ratio 2 renders at 192 dpi.
    QImage img = renderPage(*m_report, m_page, kScreenDpi * m_zoom * ratio);
    img.setDevicePixelRatio(ratio);
    m_image->setPixmap(QPixmap::fromImage(img));
}

void PreviewWindow::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The scroll area's viewport takes its new size only after this window's
    // layout has run: fit the page to it then.
    if (m_fit != 0)
        QTimer::singleShot(0, this, [this] {
            // Checked again because a fixed zoom may have been chosen before the timer fired. With
            // this as its context, the timer is dropped if the window is destroyed first.
            if (m_fit != 0)
                refresh();
        });
}

void PreviewWindow::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_PageDown:
        nextPage();
        return;
    case Qt::Key_PageUp:
        previousPage();
        return;
    case Qt::Key_Home:
        // Home and End turn pages only together with Ctrl; without it they go on to the base
        // class.
        if (e->modifiers() & Qt::ControlModifier) {
            firstPage();
            return;
        }
        break;
    case Qt::Key_End:
        if (e->modifiers() & Qt::ControlModifier) {
            lastPage();
            return;
        }
        break;
    case Qt::Key_Escape:
        close();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(e);
}

void PreviewWindow::printReport()
{
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        msgBox(this, QStringLiteral("No printer is available: no printer is set up on this computer. "
                                    "Save the report as PDF instead."));
        return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter().isNull() ? QPrinterInfo::availablePrinters().first()
                                                             : QPrinterInfo::defaultPrinter(),
                     QPrinter::HighResolution);
    // The dialog writes the user's choices into the same printer object that printPages() then
    // uses.
    QPrintDialog dlg(&printer, this);
    dlg.setWindowTitle(QStringLiteral("Print %1").arg(m_report->meta().title));
    if (dlg.exec() != QDialog::Accepted)
        return;
    try {
        printPages(*m_report, printer);
    } catch (const ReportError &e) {
        msgBox(this, e.text());
    }
}

bool PreviewWindow::savePdfTo(const QString &path)
{
    try {
        writePdf(*m_report, path);
        return true;
    } catch (const ReportError &e) {
        msgBox(this, e.text());
        return false;
    }
}

void PreviewWindow::savePdf()
{
    QString name = m_report->meta().title;
    // Makes a file name from the title: characters other than letters and digits become spaces,
    // runs of spaces shrink to one, and those become underscores. "Orders: May / June" gives
    // "Orders_May_June".
    for (QChar &c : name)
        if (!c.isLetterOrNumber())
            c = QLatin1Char(' ');
    name = name.simplified().replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Report as PDF"),
                                                      QDir::current().filePath(name + QStringLiteral(".pdf")),
                                                      QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    savePdfTo(path);
}

} // namespace qm::report
