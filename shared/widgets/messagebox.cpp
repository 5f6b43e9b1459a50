/*
 * Builds one request from the caller's arguments and either hands it to the installed answerer or
 * runs a modal box with the same values.
 */
#include "messagebox.h"

#include <QPushButton>

namespace qm {
namespace {
QString g_title = QStringLiteral("Quillmark");
MessageAnswerer g_answerer;
} // namespace

void setApplicationTitle(const QString &title) { g_title = title; }
void setMessageAnswerer(MessageAnswerer answerer) { g_answerer = std::move(answerer); }

QMessageBox::StandardButton msgBox(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
                                   QMessageBox::Icon icon, QMessageBox::StandardButton defaultButton, const QString &title)
{
    MessageRequest r{text, title.isEmpty() ? g_title : title, buttons, icon, defaultButton};
    // The request already holds the final title, so an answerer sees g_title whenever the caller
    // passed none.
    if (g_answerer)
        return g_answerer(r);
    QMessageBox box(icon, r.title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

} // namespace qm
