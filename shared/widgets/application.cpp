#include "application.h"
#include "accessibility.h"
#include "keyboard.h"
#include "look.h"
#include "messagebox.h"

#include <QApplication>
#include <QFont>
#include <QStyle>

namespace qm {

bool userChoseLook(const QApplication &app)
{
    // Without a choice Qt draws with Fusion, the suite's own style; "-style",
    // QT_STYLE_OVERRIDE or a desktop theme give another, or name a theme.
    if (!qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME"))
        return true;
    return app.style() && app.style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0;
}

void initApplication(QApplication &app, const QString &title)
{
    setApplicationTitle(title);
    app.setApplicationName(title);
    // The style is left as Qt chose it: Fusion unless the user chose
    // otherwise. The palette always comes from the style and theme in use.
    if (!userChoseLook(app)) {
        // The forms are laid out for a small sans-serif dialog font.
        QFont f = app.font();
        f.setFamily(QStringLiteral("DejaVu Sans"));
        f.setPointSize(8);
        app.setFont(f);
    }
    a11y::install();
    keys::install();
    look::install();
}

} // namespace qm
