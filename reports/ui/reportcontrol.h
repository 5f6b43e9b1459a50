#pragma once
// The report control of the print programs: its properties are set by a print
// run, then Action = 1 runs the report from its template against the database.
#include "fileexport.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace qm::report {

class PreviewWindow;

enum Destination { ToWindow = 0, ToPrinter = 1, ToFile = 2 };

class ReportControl : public QObject {
    Q_OBJECT
public:
    explicit ReportControl(QObject *parent = nullptr);
    ~ReportControl() override;

    int CopiesToPrinter = 1;
    QString PrintFileName;
    std::optional<FileType> PrintFileType; // none until a type is chosen
    int Destination = -1;                  // -1: none was set
    QString SelectionFormula;
    QStringList DataFiles; // element 0: full path of the database
    QString ReportFileName;
    QString LastErrorString;

    // Action = 1: run the report now. Returns false when the run cannot be
    // carried out; LastErrorString then says why and failed() is emitted.
    bool setAction(int action);

    // Added for tests and callers that need them; a print run does not set them.
    QDate PrintDate;                    // the date printed on the report; today when not set
    PreviewWindow *lastPreview() const; // the report window of the last run to the window, while open

Q_SIGNALS:
    void failed(const QString &error);

private:
    struct Private;
    Private *d;
};

} // namespace qm::report
