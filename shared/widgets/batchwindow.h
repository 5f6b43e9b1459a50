#pragma once
// The window of a batch program (the inventory update, the order purge): its
// two hidden header sources, the progress line and the data-error box.
#include "database.h"
#include "jobprogress.h"
#include "recordset.h"

#include <QWidget>
#include <memory>

class QLineEdit;

namespace qm {

class BatchWindow : public QWidget {
    Q_OBJECT
public:
    explicit BatchWindow(QWidget *parent = nullptr);

protected:
    // Opens the two header sources; a failure shows the data-error box and
    // leaves the window open.
    void Form_Load();
    // The database at the path rule and the header sources over it (throws).
    void openSources();
    // Shows the text in the progress line and repaints it at once.
    void showLine(const QString &text);
    // A job's progress as the progress line tells it:
    // "Processing Purchase Orders:   12  Of  40".
    void showProgress(const JobProgress &p);
    void showDataError(const DbError &e);

    QLineEdit *frmText1 = nullptr;
    std::shared_ptr<Database> m_db;
    std::shared_ptr<Recordset> POHDR;
    std::shared_ptr<Recordset> QTHDR;
};

} // namespace qm
