#pragma once
// The suite's help viewer: shows the help file named on its command line,
// with its contents page and links, Back, Forward and Contents.
#include <QMainWindow>

class QTextBrowser;

class FrmHelp : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmHelp(const QString &helpFile, QWidget *parent = nullptr);

    // True when the help file was shown; false when a notice stands in for it.
    bool isShowingHelp() const { return m_showingHelp; }

private:
    void showHelpFile(const QString &helpFile);
    void showNotice(const QString &heading, const QString &detail);
    void cmdContents_Click();

    QTextBrowser *txtHelp = nullptr;
    bool m_showingHelp = false;
};
