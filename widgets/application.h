#pragma once
// What every window program of the suite does first: its title on message
// boxes, and one look (style and dialog font) across the suite.
#include <QString>

class QApplication;

namespace qm {
void initApplication(QApplication &app, const QString &title = QStringLiteral("Quillmark"));
} // namespace qm
