#pragma once
// What every window program of the suite does first: its title on message
// boxes, one look across the suite (the user's own choice of style or desktop
// theme honoured), and the keys and names every window shares.
#include <QString>

class QApplication;

namespace qm {
void initApplication(QApplication &app, const QString &title = QStringLiteral("Quillmark"));

// True when the user chose the look: a style on the command line or in the
// environment, or a desktop theme. The suite's own font then gives way too.
bool userChoseLook(const QApplication &app);
} // namespace qm
