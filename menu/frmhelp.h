#pragma once
// The suite's help viewer: shows the help file named on its command line,
// at the section named after it (a program's own, when F1 started it), with
// its contents page and links, Back, Forward and Contents.
#include <QMainWindow>

class QTextBrowser;

namespace qm::menu {

class FrmHelp : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmHelp(const QString &helpFile, const QString &section = {}, QWidget *parent = nullptr);

    // True when the help file was shown; false when a notice stands in for it.
    bool isShowingHelp() const { return m_showingHelp; }
    // Goes to the contents page (the Contents button; F1 in the viewer).
    void cmdContents_Click();

private:
    void showHelpFile(const QString &helpFile, const QString &section);
    void showNotice(const QString &heading, const QString &detail);

    QTextBrowser *txtHelp = nullptr;
    bool m_showingHelp = false;
};

} // namespace qm::menu
