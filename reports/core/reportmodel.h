#pragma once
// The laid-out lines of a report. A report run produces a stream of bands (one
// printed line each, or two for a heading) on a grid of character columns; the
// same stream feeds the page layout (preview, printer, PDF) and the text
// outputs, and the data rows beside it feed the data files.
#include "reporttemplate.h"

#include <QString>
#include <QVariantList>
#include <vector>

namespace qm::report {

namespace style {
enum : quint8 {
    Plain = 0,
    Bold = 1,
    Italic = 2,
    Large = 4, // the company's name
    Title = 8, // the report's title
    Small = 16,
    Shade = 32, // grey box behind the cell
    RuleAbove = 64,
    RuleBelow = 128,
};
}

struct Cell {
    qint16 col = 0;
    qint16 width = 0;
    Align align = Align::Left;
    quint8 style = style::Plain;
    QString text;
};

struct Band {
    enum Kind : quint8 { Text, Heads, Detail, GroupHead, GroupFoot, Total, Blank };
    enum Flag : quint8 { RuleAbove = 1, RuleBelow = 2, Shade = 4 };
    Kind kind = Text;
    quint8 height = 1; // in lines
    quint8 flags = 0;
    quint16 keep = 0; // lines from here on that must share one page
    std::vector<Cell> cells;
};

// A column of the data files (comma/tab separated, record format, DIF).
struct ExportColumn {
    QString caption;
    FieldType type = FieldType::Text;
    int decimals = -1;    // numbers: places after the point at most; -1 as many as needed
    int minDecimals = -1; // and at least (trailing zeros beyond it are dropped)
    int width = 10;       // record format
};

struct ReportMeta {
    QString title;
    bool landscape = false;
    int columns = 96;
    bool pageNumbers = true;
    bool newPagePerDocument = false;
    std::vector<Band> header; // top of every page; top of every document in text outputs
    std::vector<ExportColumn> exportColumns;
};

// Receives a report run as it goes.
class BandSink {
public:
    virtual ~BandSink() = default;
    virtual void begin(const ReportMeta &) {}
    // A sink that takes only data rows is spared the laying out of lines.
    virtual bool wantsBands() const { return true; }
    // A document begins (a list is one document). `continued` is printed at
    // the top of the document's later pages; it may be null.
    virtual void startDocument(const Band *continued) = 0;
    // Column captions: printed now and again at the top of each following
    // page of this document; null stops repeating them.
    virtual void heads(const Band *heads) = 0;
    virtual void band(const Band &b) = 0;
    virtual void pageBreak() {}
    // One row of the data files, in the order of ReportMeta::exportColumns.
    virtual void dataRow(const QVariantList &values) = 0;
    virtual void end() {}
};

} // namespace qm::report
