#pragma once
// The skeleton every record form follows: the database path, the busy cursor,
// the "Data error:" box, the record-position caption, check and save on the
// four moves, the Add/Cancel toggle, Update, Refresh, Close and Delete. A form
// supplies its check and save routines and overrides a handler where its own
// steps differ.
#include "datacontrol.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QPushButton;

namespace qm {

class RecordForm : public QDialog {
    Q_OBJECT
public:
    explicit RecordForm(QWidget *parent = nullptr);

    // Flags, 0 or 1.
    qint16 addmode = 0;
    qint16 deletemode = 0;
    qint16 dataerror = 0;

    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdRefresh = nullptr;
    QPushButton *cmdUpdate = nullptr;
    QPushButton *cmdClose = nullptr;

    // The standard button handlers.
    virtual void cmdAdd_Click();
    virtual void cmdDelete_Click();
    virtual void cmdRefresh_Click();
    virtual void cmdUpdate_Click();
    virtual void cmdClose_Click();

protected:
    // The form's own routines.
    virtual bool checkRecord() = 0; // false (and dataerror set) when refused
    virtual void saveRecord() = 0;
    virtual QWidget *focusAfterAdd() { return nullptr; }
    virtual QWidget *focusAfterCancel() { return nullptr; }
    virtual QList<QWidget *> leavingControls(); // disabled while adding

    // Wires the main data control and the five buttons.
    void setupSkeleton(DataControl *main, const QString &dataErrorPrefix);
    QPushButton *makeButton(const QString &name, const QString &caption, int left, int top, int width, int height);

    // Event handlers of the main data control.
    virtual void onValidate(int action, int *save);
    virtual void onReposition();
    virtual void onError(int dataErr, const QString &description, int *response);

    // Shared steps.
    void showDataError(const QString &description);
    void failCheck(const QString &message, QWidget *focus);
    void setLeavingEnabled(bool on);
    void startAdd();
    void cancelAdd();
    void finishAddSave(); // the stored new record becomes current, browsing again
    void showRecordPosition();
    void unloadForm();
    bool dbCall(const std::function<void()> &call); // engine errors reach the Error event
    static void focusOn(QWidget *w);

    DataControl *m_main = nullptr;
    QString m_dataErrorPrefix = QStringLiteral("Data error:");

    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
};

} // namespace qm
