/*
 * Collects a stream of bands into pages, then paints those pages in points on a painter, an image
 * or a PDF. The bands go into one long list, and a page is just an index range into it plus the
 * repeated lines kept in m_extras. A page stays open until a band does not fit, a break or a new
 * document asks for the next one, or the run ends; closing it stores the range and raises the
 * document's page count. Page labels with totals can therefore be read once end() has run.
 */
#include "pagelayout.h"
#include "reporterror.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>

namespace qm::report {

PageGeometry PageGeometry::of(const ReportMeta &meta)
{
    // The grid follows from the column count. With 96 columns upright, 612 - 72 = 540 points give
    // 5.625 points a column, a font of 8.16 and a line of 11.58 points, so 720 / 11.58 leaves 62
    // whole lines. The clamp keeps wide grids from going below 6.5 points and narrow ones from
    // growing beyond 10.
    PageGeometry g;
    if (meta.landscape)
        std::swap(g.paperWidth, g.paperHeight);
    const double usableW = g.paperWidth - 2 * g.margin;
    const double usableH = g.paperHeight - 2 * g.margin;
    g.columnWidth = usableW / meta.columns;
    // A body font that fits about one average character per column.
    g.fontSize = std::clamp(g.columnWidth * 1.45, 6.5, 10.0);
    g.lineHeight = g.fontSize * 1.42;
    g.linesPerPage = int(usableH / g.lineHeight);
    g.headerLines = 0;
    for (const Band &b : meta.header)
        g.headerLines += b.height;
    return g;
}

void LaidOutReport::begin(const ReportMeta &meta)
{
    m_meta = meta;
    m_geo = PageGeometry::of(meta);
    m_bands.clear();
    m_extras.clear();
    m_pages.clear();
    m_docPages.clear();
    m_open = false;
    m_doc = -1;
}

void LaidOutReport::openPage(bool continuation)
{
    // The previous page is closed first, since closePage() raises the page count that
    // pageInDocument is read from: after two closed pages the new one is page 3.
    closePage();
    m_cur = PageInfo{};
    m_cur.first = m_cur.end = int(m_bands.size());
    m_cur.document = std::max(0, m_doc);
    m_cur.pageInDocument = m_doc >= 0 && size_t(m_doc) < m_docPages.size() ? m_docPages[size_t(m_doc)] + 1 : 1;
    m_used = 0;
    m_continuation = continuation;
    // Repeated lines take their space from the body, so their heights are charged to m_used before
    // a band arrives. The page header is already taken off in bodyLines().
    if (continuation) {
        m_cur.continued = m_curContinued;
        m_cur.heads = m_curHeads;
        if (m_cur.continued >= 0)
            m_used += m_extras[size_t(m_cur.continued)].height;
        if (m_cur.heads >= 0)
            m_used += m_extras[size_t(m_cur.heads)].height;
    }
    m_open = true;
}

void LaidOutReport::closePage()
{
    if (!m_open)
        return;
    m_cur.end = int(m_bands.size());
    m_pages.push_back(m_cur);
    if (m_doc >= 0)
        m_docPages[size_t(m_doc)] += 1;
    m_open = false;
}

void LaidOutReport::startDocument(const Band *continued)
{
    const bool fresh = !m_open || m_meta.newPagePerDocument;
    // The old page must be closed before m_doc moves on, or it would be counted for the new
    // document.
    if (fresh)
        closePage();
    ++m_doc;
    m_docPages.push_back(0);
    m_curHeads = -1;
    m_curContinued = -1;
    // A later page needs this line after the call has returned, so a copy is kept and remembered
    // by its index, which stays valid when the vector grows.
    if (continued) {
        m_extras.push_back(*continued);
        m_curContinued = int(m_extras.size() - 1);
    }
    if (fresh)
        openPage(false);
}

void LaidOutReport::heads(const Band *h)
{
    if (!h) {
        m_curHeads = -1;
        return;
    }
    Band b = *h;
    // Captions ask for at least one line below them on the same page. m_curHeads is set after
    // band(b): if this band itself starts a new page, openPage() would otherwise repeat the
    // captions there and they would print twice.
    b.keep = std::max<quint16>(b.keep, 2);
    band(b);
    m_extras.push_back(*h);
    m_curHeads = int(m_extras.size() - 1);
}

void LaidOutReport::band(const Band &b)
{
    if (!m_open)
        openPage(false);
    const bool hasBody = int(m_bands.size()) > m_cur.first;
    const int need = std::max<int>(b.height, b.keep);
    // With 50 body lines and 48 used, a band with keep 2 still fits (50 > 50 is false), while one
    // with keep 3 moves to the next page. A page without body takes the band whatever its size, so
    // an oversized keep cannot leave an empty page in front of it.
    if (hasBody && m_used + need > m_geo.bodyLines())
        openPage(true);
    // A blank line is not carried over to the top of a new page.
    if (b.kind == Band::Blank && b.flags == 0 && m_continuation && int(m_bands.size()) == m_cur.first)
        return;
    m_bands.push_back(b);
    m_used += b.height;
}

void LaidOutReport::pageBreak()
{
    // Does nothing on a page that has no body yet, so two breaks in a row leave no empty page.
    if (m_open && int(m_bands.size()) > m_cur.first)
        openPage(true);
}

void LaidOutReport::end()
{
    if (!m_open && m_pages.empty())
        openPage(false);
    closePage();
}

QString LaidOutReport::pageLabel(int i) const
{
    const PageInfo &p = page(i);
    // When documents share pages the count runs over the whole report, as a page then has no
    // single document to count in.
    if (m_meta.newPagePerDocument && size_t(p.document) < m_docPages.size())
        return QStringLiteral("Page %1 of %2").arg(p.pageInDocument).arg(m_docPages[size_t(p.document)]);
    return QStringLiteral("Page %1 of %2").arg(i + 1).arg(pageCount());
}

QStringList LaidOutReport::pageText(int i) const
{
    QStringList out;
    auto add = [&](const Band &b) {
        QStringList cells;
        for (const Cell &c : b.cells)
            if (!c.text.isEmpty())
                cells << c.text;
        out << cells.join(QLatin1Char('\t'));
    };
    for (const Band &b : m_meta.header)
        add(b);
    const PageInfo &p = page(i);
    if (p.continued >= 0)
        add(m_extras[size_t(p.continued)]);
    if (p.heads >= 0)
        add(m_extras[size_t(p.heads)]);
    for (int k = p.first; k < p.end; ++k)
        add(m_bands[size_t(k)]);
    QString footer = m_meta.title;
    if (m_meta.pageNumbers)
        footer += QLatin1Char('\t') + pageLabel(i);
    out << footer;
    return out;
}

namespace {

// The reports are set in DejaVu Sans. Where the font configuration does not
// list it (a bare offscreen session), the files are loaded directly.
void ensureFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
        return;
    for (const char *dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/local/share/fonts"}) {
        const QDir d(QString::fromLatin1(dir));
        for (const QString &f : d.entryList({QStringLiteral("DejaVuSans*.ttf")}, QDir::Files))
            QFontDatabase::addApplicationFont(d.filePath(f));
    }
}

QFont fontFor(quint8 st, const PageGeometry &g, double dpi)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setHintingPreference(QFont::PreferNoHinting);
    // The size flags are tried in this order: Title, Large, Small. A 10 point font at 600 dpi is
    // set as 10 * 72 / 600 = 1.2 points, which is 10 device pixels; the painter's scale of 600 /
    // 72 then enlarges it to 83.3 pixels, again 10 points.
    double size = g.fontSize;
    if (st & style::Title)
        size *= 1.6;
    else if (st & style::Large)
        size *= 1.45;
    else if (st & style::Small)
        size *= 0.85;
    // The painter works in points; the font's size is turned into device
    // pixels by the device's resolution, so it is given in those terms.
    f.setPointSizeF(size * 72.0 / dpi);
    f.setBold(st & style::Bold);
    f.setItalic(st & style::Italic);
    return f;
}

class Painter {
public:
    Painter(QPainter &p, const LaidOutReport &r) : m_p(p), m_r(r), m_g(r.geometry())
    {
        ensureFonts();
        m_dpi = p.device() ? p.device()->logicalDpiY() : 72.0;
        if (m_dpi <= 0)
            m_dpi = 72.0;
    }

    void paint(int index)
    {
        // The scale turns one unit into one point, the unit of PageGeometry, whatever the device's
        // resolution; save() and restore() keep it from reaching the caller's painter.
        m_p.save();
        m_p.scale(m_dpi / 72.0, m_dpi / 72.0);
        m_p.setRenderHint(QPainter::Antialiasing);
        m_p.setRenderHint(QPainter::TextAntialiasing);
        m_pen = QPen(Qt::black, 0.6);
        double y = m_g.margin;
        for (const Band &b : m_r.meta().header)
            y = band(b, y);
        const PageInfo &pg = m_r.page(index);
        if (pg.continued >= 0)
            y = band(m_r.extras()[size_t(pg.continued)], y);
        if (pg.heads >= 0)
            y = band(m_r.extras()[size_t(pg.heads)], y);
        for (int k = pg.first; k < pg.end; ++k)
            y = band(m_r.bands()[size_t(k)], y);
        footer(index);
        m_p.restore();
    }

private:
    double x(int col) const { return m_g.margin + col * m_g.columnWidth; }

    void rule(double x1, double x2, double y)
    {
        m_p.setPen(m_pen);
        m_p.drawLine(QPointF(x1, y), QPointF(x2, y));
    }

    double band(const Band &b, double y)
    {
        const double h = b.height * m_g.lineHeight;
        const double left = m_g.margin, right = m_g.paperWidth - m_g.margin;
        // Fills come first so that rules and text land on top of them. The rules sit just inside
        // the band, because a line on the lower edge would be half covered by a shaded band
        // painted next.
        if (b.flags & Band::Shade)
            m_p.fillRect(QRectF(left, y, right - left, h), QColor(230, 230, 230));
        if (b.flags & Band::RuleAbove)
            rule(left, right, y + 0.5);
        for (const Cell &c : b.cells) {
            const QRectF r(x(c.col), y, c.width * m_g.columnWidth, h);
            if (c.style & style::Shade)
                m_p.fillRect(r, QColor(230, 230, 230));
            if (c.style & style::RuleAbove)
                rule(r.left(), r.right(), y + 0.5);
            if (c.style & style::RuleBelow)
                rule(r.left(), r.right(), y + h - 1.0);
            if (c.text.isEmpty())
                continue;
            text(r, c);
        }
        if (b.flags & Band::RuleBelow)
            rule(left, right, y + h - 1.0);
        return y + h;
    }

    void text(const QRectF &r, const Cell &c)
    {
        QFont f = fontFor(c.style, m_g, m_dpi);
        const QRectF inner = r.adjusted(1.0, 0, -1.0, 0);
        QString s = c.text;
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QFontMetricsF fm(f, m_p.device());
        if (fm.horizontalAdvance(s) > inner.width()) {
            // Too wide: narrower letters first, then cut with an ellipsis.
            f.setStretch(QFont::Condensed);
            fm = QFontMetricsF(f, m_p.device());
            if (fm.horizontalAdvance(s) > inner.width())
                s = fm.elidedText(s, Qt::ElideRight, inner.width());
        }
        Qt::Alignment a = Qt::AlignVCenter;
        a |= c.align == Align::Right ? Qt::AlignRight : c.align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft;
        m_p.setFont(f);
        m_p.setPen(Qt::black);
        m_p.drawText(inner, int(a) | Qt::TextSingleLine, s);
    }

    void footer(int index)
    {
        // The footer hangs from the bottom margin and not from the last band: the first of its two
        // lines holds the rule at half height, the second the text.
        const double y = m_g.paperHeight - m_g.margin - m_g.footerLines * m_g.lineHeight;
        const double left = m_g.margin, right = m_g.paperWidth - m_g.margin;
        rule(left, right, y + m_g.lineHeight * 0.5);
        const QRectF r(left, y + m_g.lineHeight, right - left, m_g.lineHeight);
        m_p.setFont(fontFor(style::Small, m_g, m_dpi));
        m_p.setPen(Qt::black);
        m_p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, m_r.meta().title);
        if (m_r.meta().pageNumbers)
            m_p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, m_r.pageLabel(index));
    }

    QPainter &m_p;
    const LaidOutReport &m_r;
    const PageGeometry &m_g;
    double m_dpi = 72;
    QPen m_pen;
};

} // namespace

QPageLayout layoutFor(const LaidOutReport &r)
{
    // The orientation has to match the swap in PageGeometry::of(), or the page would be drawn for
    // a paper of the other shape.
    return QPageLayout(QPageSize(QPageSize::Letter), r.meta().landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

void paintPage(QPainter &painter, const LaidOutReport &report, int index)
{
    if (index < 0 || index >= report.pageCount())
        return;
    Painter(painter, report).paint(index);
}

QImage renderPage(const LaidOutReport &report, int index, double dpi)
{
    const PageGeometry &g = report.geometry();
    // A Letter page at 96 dpi becomes 816 by 1056 pixels; the minimum of one pixel keeps the image
    // from having no size at a tiny dpi.
    const QSize size(std::max(1, int(g.paperWidth * dpi / 72.0 + 0.5)), std::max(1, int(g.paperHeight * dpi / 72.0 + 0.5)));
    QImage img(size, QImage::Format_RGB32);
    // The image has to carry its resolution before the painter starts, because Painter scales by
    // the device's logical dpi. 96 dpi is stored as 3780 dots per metre.
    const int dpm = int(dpi / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, report, index);
    p.end();
    return img;
}

void writePdf(const LaidOutReport &report, const QString &path)
{
    if (path.trimmed().isEmpty())
        throw ReportError(QStringLiteral("No PDF file name was given."));
    const QFileInfo fi(path);
    if (!fi.absoluteDir().exists())
        throw ReportError(QStringLiteral("The PDF file '%1' cannot be written: the folder '%2' does not exist.")
                              .arg(path, QDir::toNativeSeparators(fi.absolutePath())));
    if (fi.isDir())
        throw ReportError(QStringLiteral("The PDF file '%1' cannot be written: it is a folder.").arg(path));
    // The data goes to a temporary file that replaces the target on commit(), so an exception on
    // the way leaves an existing PDF as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("The PDF file '%1' cannot be written: %2.").arg(path, file.errorString()));
    {
        // The inner block ends the painter and the writer before commit(), so the PDF is complete
        // in the file by then.
        QPdfWriter pdf(&file);
        pdf.setPageLayout(layoutFor(report));
        pdf.setResolution(600);
        pdf.setTitle(report.meta().title);
        pdf.setCreator(QStringLiteral("Quillmark"));
        QPainter p;
        if (!p.begin(&pdf))
            throw ReportError(QStringLiteral("The PDF file '%1' could not be started.").arg(path));
        for (int i = 0; i < report.pageCount(); ++i) {
            // The writer starts with its first page open; a newPage() before page 0 would put an
            // empty sheet in front.
            if (i > 0)
                pdf.newPage();
            paintPage(p, report, i);
        }
        p.end();
    }
    if (!file.commit())
        throw ReportError(QStringLiteral("The PDF file '%1' could not be written: %2.").arg(path, file.errorString()));
}

} // namespace qm::report
