#pragma once
// The six report file types. The data files (comma separated, tab separated,
// record format, DIF) hold the report's data rows; the text files (text
// format, tab-separated text) hold the report's lines as laid out. Rows are
// written as they come from the run; a failed run leaves no file behind.
#include "reportmodel.h"

#include <QString>
#include <memory>

namespace qm::report {

class ReportRunner;

enum class FileType { RecordFormat = 0, TabSeparated = 1, TextFormat = 2, Dif = 3, CommaSeparated = 4, TabSeparatedText = 6 };

// The output type of a type code's decimal text; throws ReportError for an
// empty or unknown code.
FileType fileTypeFromCode(const QString &code);
// The type itself when it is one of the known types; throws ReportError for
// any other value.
FileType knownFileType(FileType type);
// Throws ReportError when the path is empty or its folder does not exist.
void checkOutputPath(const QString &path);

// Runs the report into the file; throws ReportError naming the path.
void exportReport(ReportRunner &runner, FileType type, const QString &path);

// One band as a line of the text format (without its rules).
QString textLine(const Band &b, int columns);

} // namespace qm::report
