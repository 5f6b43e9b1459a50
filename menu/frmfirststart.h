#pragma once
// The main menu's offer when its folder holds no database: make an empty one,
// make the demo company, or pick the folder that holds the business's own.
// Nothing is made unless the user chooses so.
#include <QDialog>

class QLabel;
class QPushButton;

namespace qm::menu {

class FrmFirstStart : public QDialog {
    Q_OBJECT
public:
    enum Choice { NotNow, EmptyDatabase, DemoCompany, PickFolder };

    explicit FrmFirstStart(const QString &folder, QWidget *parent = nullptr);

    Choice choice() const { return m_choice; }

private:
    void choose(Choice c);

    Choice m_choice = NotNow;
    QLabel *lblMessage = nullptr;
    QPushButton *cmdEmpty = nullptr;
    QPushButton *cmdDemo = nullptr;
    QPushButton *cmdPickFolder = nullptr;
    QPushButton *cmdNotNow = nullptr;
};

} // namespace qm::menu
