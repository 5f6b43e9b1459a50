#include "application.h"
#include "messagebox.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

namespace qm {

void initApplication(QApplication &app, const QString &title)
{
    setApplicationTitle(title);
    app.setApplicationName(title);
    if (QStyle *s = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(s);
    // The forms are laid out for a small sans-serif dialog font.
    QFont f = app.font();
    f.setFamily(QStringLiteral("DejaVu Sans"));
    f.setPointSize(8);
    app.setFont(f);
}

} // namespace qm
