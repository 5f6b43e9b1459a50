/*
 * Shows a local help file in a text browser, or a notice in the same browser when the file cannot
 * be shown. The constructor builds the viewer and its toolbar, then loads the file through a chain
 * of checks that ends in either the page or a notice. Both ends set one flag, which decides
 * whether Contents has a page to go to.
 */
#include "frmhelp.h"

#include "logo.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>

namespace qm::menu {

FrmHelp::FrmHelp(const QString &helpFile, const QString &section, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmHelp"));
    setWindowTitle(QStringLiteral("Quillmark Help"));
    setWindowIcon(qm::art::suiteIcon());
    resize(820, 640);

    txtHelp = new QTextBrowser(this);
    txtHelp->setObjectName(QStringLiteral("txtHelp"));
    // Links are followed inside this viewer, while those to outside addresses are not handed to
    // the desktop's browser.
    txtHelp->setOpenLinks(true);
    txtHelp->setOpenExternalLinks(false);
    txtHelp->setAccessibleName(QStringLiteral("Quillmark Help"));
    setCentralWidget(txtHelp);

    QToolBar *bar = addToolBar(QStringLiteral("Navigation"));
    bar->setObjectName(QStringLiteral("tbrNavigation"));
    bar->setMovable(false);
    QAction *contents = bar->addAction(QStringLiteral("Contents"));
    contents->setObjectName(QStringLiteral("cmdContents"));
    QAction *back = bar->addAction(QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("cmdBack"));
    back->setShortcut(QKeySequence::Back);
    // Back and Forward start disabled, as there is no history yet; the browser's availability
    // signals, connected below, switch them from then on.
    back->setEnabled(false);
    QAction *forward = bar->addAction(QStringLiteral("Forward"));
    forward->setObjectName(QStringLiteral("cmdForward"));
    forward->setShortcut(QKeySequence::Forward);
    forward->setEnabled(false);
    connect(contents, &QAction::triggered, this, &FrmHelp::cmdContents_Click);
    connect(back, &QAction::triggered, txtHelp, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, txtHelp, &QTextBrowser::forward);
    connect(txtHelp, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(txtHelp, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);

    showHelpFile(helpFile, section);
}

void FrmHelp::showHelpFile(const QString &helpFile, const QString &section)
{
    if (helpFile.isEmpty()) {
        showNotice(QStringLiteral("No help file was named."),
                   QStringLiteral("Start the help from the Quillmark main menu with \"Quillmark Help\"."));
        return;
    }
    const QFileInfo fi(helpFile);
    if (!fi.exists()) {
        showNotice(QStringLiteral("The help file could not be found."),
                   QStringLiteral("Quillmark looked for it at %1. It belongs in the folder that holds "
                                  "orders.mdb; ask whoever looks after the suite to put it back there.")
                       .arg(helpFile.toHtmlEscaped()));
        return;
    }
    QFile f(helpFile);
    // A folder passes the existence test, so it is caught here, and open() is not tried on it. The
    // reason given is then "it is a folder", as the file object has no error of its own to report.
    if (!fi.isFile() || !f.open(QIODevice::ReadOnly)) {
        showNotice(QStringLiteral("The help file could not be read."),
                   QStringLiteral("%1 is there but could not be opened (%2).")
                       .arg(helpFile.toHtmlEscaped(),
                            (fi.isFile() ? f.errorString() : QStringLiteral("it is a folder")).toHtmlEscaped()));
        return;
    }
    // The open was just a trial to get a readable error text; the browser loads the file itself
    // from the URL.
    f.close();
    // A section the file does not have leaves the viewer at the file's top.
    QUrl url = QUrl::fromLocalFile(fi.absoluteFilePath());
    if (!section.isEmpty())
        url.setFragment(section);
    // The type is stated, so the browser need not judge it from the file name's ending.
    txtHelp->setSource(url, QTextDocument::HtmlResource);
    m_showingHelp = true;
}

void FrmHelp::showNotice(const QString &heading, const QString &detail)
{
    // The heading is escaped here but the detail goes in as markup, so callers must escape paths
    // and error texts they put into it.
    txtHelp->setHtml(QStringLiteral("<h2>%1</h2><p>%2</p>").arg(heading.toHtmlEscaped(), detail));
    m_showingHelp = false;
}

void FrmHelp::cmdContents_Click()
{
    if (!m_showingHelp)
        return;
    // Keeps the address and swaps the fragment: a page at "#stock" goes to "#contents" in the same
    // file.
    QUrl top = txtHelp->source();
    top.setFragment(QStringLiteral("contents"));
    txtHelp->setSource(top);
}

} // namespace qm::menu
