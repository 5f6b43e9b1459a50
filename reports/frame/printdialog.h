#pragma once
// The main window of every print program: where the report goes, the range
// of a range report, and the print run that hands it all to the report engine.
#include "copiesdialog.h"
#include "printprogram.h"
#include "printtofiledialog.h"
#include "printvalues.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qm::report {
class ReportControl;
}

namespace qm::print {

class PrintDialog : public QWidget {
    Q_OBJECT
public:
    explicit PrintDialog(const PrintProgram &program, QWidget *parent = nullptr);
    ~PrintDialog() override;

    const PrintProgram &program() const { return m_program; }
    // The program-wide values the two dialogs leave behind.
    const PrintValues &values() const { return m_values; }
    // The dialogs while loaded (shown or hidden), else null.
    CopiesDialog *copiesDialog() const { return m_copies; }
    PrintToFileDialog *printToFileDialog() const { return m_toFile; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void outputListClick();
    void printReportClick();
    void showCopiesDialog();
    void showPrintToFileDialog();
    // The trimmed range value, or a refusal shown to the user (then false).
    bool checkRangeValue(QLineEdit *box, const QString &boxName, QString &value);

    const PrintProgram &m_program;
    PrintValues m_values;
    QPointer<CopiesDialog> m_copies;
    QPointer<PrintToFileDialog> m_toFile;

    QLabel *m_heading;
    QLabel *m_destinationLabel;
    QComboBox *OutputList;
    QLineEdit *RangeStart = nullptr;
    QLineEdit *RangeEnd = nullptr;
    QPushButton *Print_Report;
    QPushButton *cmdExit;
    report::ReportControl *Report1;
};

} // namespace qm::print
