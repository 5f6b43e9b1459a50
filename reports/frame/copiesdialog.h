#pragma once
// "Printer Options": the number of copies sent to the printer. Shown without
// blocking the print window; Accept hides it, its close box unloads it.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qm::print {

struct PrintValues;

class CopiesDialog : public QWidget {
    Q_OBJECT
public:
    CopiesDialog(PrintValues &values, QWidget *parent);

Q_SIGNALS:
    // Closed with the close box: the owner forgets this dialog.
    void unloaded();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void acceptClick();
    void resetClick();

    PrintValues &m_values;
    QLabel *m_prompt;
    QLineEdit *Num_Copies;
    QPushButton *cmdAccept;
    QPushButton *cmdReset;
};

} // namespace qm::print
