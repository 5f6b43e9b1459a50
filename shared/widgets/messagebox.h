#pragma once
// The one message function of the suite. Every form shows its prompts through
// it; tests install an answerer so nothing waits for a person.
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace qm {

struct MessageRequest {
    QString text;
    QString title;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// The program's title on message boxes: "Quillmark", "Orders" in the category program.
void setApplicationTitle(const QString &title);

// Shows a message box (modal) and returns the button pressed.
QMessageBox::StandardButton msgBox(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                   QMessageBox::Icon icon = QMessageBox::NoIcon,
                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, const QString &title = {});

// Test seam: when set, it answers instead of a box being shown.
using MessageAnswerer = std::function<QMessageBox::StandardButton(const MessageRequest &)>;
void setMessageAnswerer(MessageAnswerer answerer);

} // namespace qm
