#pragma once
// "Print To File Settings": output type and file name of a print to a file.
// Loading it makes Comma Separated the output type; Accept Settings hides it,
// its close box unloads it.
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qm::print {

struct PrintValues;

class PrintToFileDialog : public QWidget {
    Q_OBJECT
public:
    PrintToFileDialog(PrintValues &values, QWidget *parent);

    // The text the file name box shows when the dialog loads.
    static QString defaultOutputFile();

Q_SIGNALS:
    void unloaded();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void acceptSettingsClick();
    void modifySettingsClick();

    PrintValues &m_values;
    QLabel *m_typePrompt;
    QComboBox *OutputFileType;
    QLabel *m_namePrompt;
    QLineEdit *OutputFileName;
    QPushButton *cmdAcceptSettings;
    QPushButton *cmdModify;
};

} // namespace qm::print
