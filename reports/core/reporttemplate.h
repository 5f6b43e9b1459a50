#pragma once
// A report template (".rpt"): a JSON document in the format described in
// TEMPLATES.md, read with Qt's JSON reader and checked completely on load.
// Every table and field it names is looked up in the schema description; a
// template that names anything unknown is refused with its file name and the
// place of the fault.
#include "schema.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace qm::report {

enum class Align : quint8 { Left, Right, Center };

// Where a value of a report row comes from.
enum class Source : quint8 {
    Main,    // a column of the main query (the report's table and its look-ups)
    Line,    // a column of the line query (documents)
    Company, // a field of the first Company row
    Label,   // the current group's label (group heading and footing only)
    Count    // the number of records counted (footings and the grand total only)
};

struct Ref {
    Source source = Source::Main;
    int index = -1; // column of the query, or field of Company
    FieldType type = FieldType::Text;
};

// Text with {FIELD} placeholders.
struct TextPiece {
    QString literal;
    bool isRef = false;
    Ref ref;
};
struct TextSpec {
    std::vector<TextPiece> pieces;
    bool isEmpty() const { return pieces.empty(); }
    bool hasRefs() const;
};

// A value: one field, the sum of fields (empty counts 0), the ratio of two
// fields (empty when the divisor is 0 or empty), or a text.
struct ValueSpec {
    enum class Kind : quint8 { Field, Sum, Ratio, Text };
    Kind kind = Kind::Field;
    std::vector<Ref> refs;
    TextSpec text;
    FieldType type() const;
};

struct ColumnDef {
    QString caption;
    int col = 0;
    int width = 10;
    Align align = Align::Left;
    ValueSpec value;
    QString format;                  // display format for numbers; empty = General
    bool total = false;              // summed in group footings and the grand total
    std::optional<ValueSpec> second; // printed on a second line in the same column when not empty
    QString secondCaption;           // its caption in the data files
    int secondExportWidth = 0;
    int exportWidth = 0; // width in record-format files
};

struct SortKey {
    int column = -1; // main-query column
    bool descending = false;
};

struct MainColumn {
    int join = -1; // -1: the report's table; else the look-up
    const FieldDef *field = nullptr;
};

struct LookupDef {
    QString name;
    const TableDef *table = nullptr;
    const FieldDef *key = nullptr;  // field of the looked-up table
    const FieldDef *from = nullptr; // field of the report's table
};

struct FilterDef {
    const FieldDef *field = nullptr; // of the report's table
    QString equals;                  // compared exactly, case included
};

struct GroupDef {
    int column = -1; // main-query column of the group key
    TextSpec heading;
    TextSpec footing;
    TextSpec count;
    QHash<QString, QString> labels;
    QString emptyLabel;
    bool totals = true;
    bool newPage = false;
};

struct CaptionValue {
    QString caption;
    ValueSpec value;
    QString format;
    int col = 0;
    int width = 0;
    bool bold = false;
};

struct BlockDef {
    QString caption;
    int col = 0;
    int width = 40;
    std::vector<TextSpec> lines;
};

struct LinesDef {
    const TableDef *table = nullptr;
    const FieldDef *join = nullptr;       // field of the line table
    const FieldDef *joinMain = nullptr;   // same-named field of the report's table
    int joinColumn = -1;                  // its main-query column
    std::vector<const FieldDef *> fields; // line-query columns
    std::vector<std::pair<const FieldDef *, bool>> sort;
    std::vector<ColumnDef> columns;
    QString empty;
};

struct PageDef {
    bool landscape = false;
    int columns = 96;
    bool companyHeader = true;
    bool pageNumbers = true;
    bool printDate = true;
    bool selection = true;
};

struct ReportTemplate {
    QString fileName;
    QString title;
    TextSpec subtitle;
    const TableDef *table = nullptr;
    std::vector<LookupDef> lookups;
    std::vector<FilterDef> filters;
    std::vector<SortKey> sort;
    PageDef page;
    std::vector<MainColumn> mainColumns; // what the main query reads

    bool isDocument = false;

    // List reports.
    std::vector<ColumnDef> columns;
    std::vector<GroupDef> groups;
    bool grandTotal = false;
    QString grandTotalCaption;
    TextSpec grandTotalCount;
    QString empty;

    // Documents: one record of the report's table each.
    bool newPage = true;
    std::vector<CaptionValue> fields;
    std::vector<BlockDef> blocks;
    std::vector<CaptionValue> info;
    std::optional<LinesDef> lines;
    std::vector<CaptionValue> totals;
    int totalsCol = 0;
    int totalsCaptionWidth = 20;
    int totalsValueWidth = 16;
    std::vector<TextSpec> notes;
    std::vector<ColumnDef> exportFields; // header values that lead each exported line
    TextSpec continued;

    // Reads and checks a template file; throws ReportError naming the file.
    static ReportTemplate load(const QString &path);
    // Checks the JSON text of a template; fileName is used in the messages.
    static ReportTemplate parse(const QByteArray &json, const QString &fileName);
};

// Named number formats a template may use instead of a pattern.
QString namedFormat(const QString &name);

} // namespace qm::report
