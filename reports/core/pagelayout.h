#pragma once
// The one page layout of the reports: bands are put on pages (the page header
// on every page, the column captions and "continued" line repeated after a
// break, blocks that must stay together kept together), and a page is painted
// the same way on the preview's image, the printer (printpages.h) and a PDF
// file.
#include "reportmodel.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

class QPageLayout;
class QPainter;

namespace qm::report {

// Letter paper, half-inch margins; everything in points (1/72 inch).
struct PageGeometry {
    double paperWidth = 612;
    double paperHeight = 792;
    double margin = 36;
    double columnWidth = 0; // one character column
    double lineHeight = 0;
    double fontSize = 0;  // body text, in points
    int linesPerPage = 0; // between the top and bottom margins
    int headerLines = 0;
    int footerLines = 2;
    int bodyLines() const { return linesPerPage - headerLines - footerLines; }

    static PageGeometry of(const ReportMeta &meta);
};

struct PageInfo {
    int first = 0; // bands()[first, end) are the page's body
    int end = 0;
    int continued = -1; // extras(): the "continued" line at the top, or -1
    int heads = -1;     // extras(): column captions repeated at the top, or -1
    int document = 0;   // 0-based document of the report
    int pageInDocument = 1;
};

// A report laid out on pages; fed by a ReportRunner as a BandSink. It holds
// the bands' texts only, so a preview owns all it needs.
class LaidOutReport : public BandSink {
public:
    void begin(const ReportMeta &meta) override;
    void startDocument(const Band *continued) override;
    void heads(const Band *heads) override;
    void band(const Band &b) override;
    void pageBreak() override;
    void dataRow(const QVariantList &) override {}
    void end() override;

    const ReportMeta &meta() const { return m_meta; }
    const PageGeometry &geometry() const { return m_geo; }
    int pageCount() const { return int(m_pages.size()); }
    const PageInfo &page(int i) const { return m_pages[size_t(i)]; }
    const std::vector<Band> &bands() const { return m_bands; }
    const std::vector<Band> &extras() const { return m_extras; }
    int documentCount() const { return int(m_docPages.size()); }
    // "Page 2 of 3" (counted within each document when documents start new pages).
    QString pageLabel(int i) const;
    // The printed texts of a page, one entry per line from top to bottom,
    // the cells of a line joined by a tab.
    QStringList pageText(int i) const;

private:
    void openPage(bool continuation);
    void closePage();

    ReportMeta m_meta;
    PageGeometry m_geo;
    std::vector<Band> m_bands;
    std::vector<Band> m_extras;
    std::vector<PageInfo> m_pages;
    std::vector<int> m_docPages;
    PageInfo m_cur;
    bool m_open = false;
    bool m_continuation = false;
    int m_used = 0;
    int m_curContinued = -1;
    int m_curHeads = -1;
    int m_doc = -1;
};

// Paints page `index` with the painter's device origin at the paper's top-left corner.
void paintPage(QPainter &painter, const LaidOutReport &report, int index);
// The page as an image at the given resolution (dots per inch).
QImage renderPage(const LaidOutReport &report, int index, double dpi);
// Writes the whole report as a PDF file; throws ReportError naming the path.
void writePdf(const LaidOutReport &report, const QString &path);
// The paper of the report: Letter, upright or landscape, no margins (the
// pages carry their own).
QPageLayout layoutFor(const LaidOutReport &report);

} // namespace qm::report
