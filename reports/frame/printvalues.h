#pragma once
// The values a print program's three windows share; they live as long as the
// program and are read by the print run as they are at that moment.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace qm::print {

struct PrintValues {
    qint16 CopyCount = 0;              // set by Accept Number of Copies
    QString OutputPath;                // set by Accept Settings
    std::optional<int> OutputTypeCode; // none until the print-to-file dialog loads
};

// The output type list of the print-to-file dialog, in its order, with the
// engine's type code each entry stands for.
struct OutputType {
    const char *entry;
    int code;
};
inline constexpr OutputType OutputTypes[] = {
    {"Comma Separated", 4}, {"Tab Separated", 1}, {"Record Format", 0},
    {"Text Format", 2},     {"DIF Format", 3},    {"Tab Separated Text", 6},
};
inline constexpr int CommaSeparatedCode = 4;

} // namespace qm::print
