/*
 * Sets up a temporary working folder with a demo database, the report templates and the help file,
 * and keeps a table of named builders that each make one window there. A test takes a name from
 * names() and passes it to open(), which runs the builder, shows the window, lets pending events
 * run and hands back a Scene that owns the result. Several windows refer to programs or search
 * conditions kept in SuiteWindows, so a Scene must be gone before it is. Message boxes are
 * answered without a person: No where Yes is offered, otherwise OK.
 */
#pragma once
// Every window of the suite, opened on the demo database in a temporary
// working folder with the report templates and the help file beside it, as
// the programs open them. Tests walk them, press keys in them and look at them.
#include "companydialog.h"
#include "copiesdialog.h"
#include "database.h"
#include "demodata.h"
#include "exportform.h"
#include "fixture.h"
#include "frmcatlst.h"
#include "frmfirststart.h"
#include "frmhelp.h"
#include "frminventlst.h"
#include "frminvmt.h"
#include "frmmain.h"
#include "frmsearch.h"
#include "importform.h"
#include "messagebox.h"
#include "orderheaderform.h"
#include "orderlineform.h"
#include "orderlistform.h"
#include "partylistform.h"
#include "postingdialog.h"
#include "previewwindow.h"
#include "printdialog.h"
#include "printprogram.h"
#include "printtofiledialog.h"
#include "purgedialog.h"
#include "reportcontrol.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace qmtest {

// One opened window: what owns it, and the window itself (a dialog that its
// opener owns, or the opener's own window).
struct Scene {
    // Destroying the Scene destroys this widget and, with it, the dialogs it owns.
    std::unique_ptr<QWidget> owner;
    // Turns null by itself if the window is destroyed earlier, so check it before use. It is the
    // same widget as owner unless a builder points it at a dialog or a preview.
    QPointer<QWidget> window;
};

class SuiteWindows {
public:
    SuiteWindows() : m_cwd(m_dir.path())
    {
        const QString path = qm::Database::pathIn(m_dir.path());
        qm::Database::create(path);
        {
            // The inner block lets go of the database once it is filled, before a window opens it
            // for itself.
            auto db = qm::Database::open(path);
            qm::makedb::fillDemo(*db);
        }
        const QDir source(QStringLiteral(QM_SOURCE_DIR));
        const QDir templates(source.filePath(QStringLiteral("reports/templates")));
        // Copies go beside the database, because the windows work from this folder and not from
        // the source tree.
        for (const QString &t : templates.entryList({QStringLiteral("*.rpt")}, QDir::Files))
            QFile::copy(templates.filePath(t), QDir(m_dir.path()).filePath(t));
        QFile::copy(source.filePath(QStringLiteral("menu/help/orders.hlp")),
                    QDir(m_dir.path()).filePath(QStringLiteral("orders.hlp")));
        // Nothing waits for a person: every box is answered with OK (or Yes).
        qm::setMessageAnswerer(
            [](const qm::MessageRequest &r) { return (r.buttons & QMessageBox::Yes) ? QMessageBox::No : QMessageBox::Ok; });
        build();
    }
    ~SuiteWindows() { qm::setMessageAnswerer({}); }

    QString folder() const { return m_dir.path(); }
    // In the map's sorted order, not the order in which build() adds them.
    QStringList names() const
    {
        QStringList out;
        for (const auto &b : m_builders)
            out << b.first;
        return out;
    }
    // Opens the named window and shows it, with whatever opened it.
    Scene open(const QString &name)
    {
        // An unknown name throws std::out_of_range. Each call runs the builder again, so opening a
        // name twice gives two separate windows.
        Scene s = m_builders.at(name)();
        if (s.window) {
            // Some builders have already shown their window, such as those that work through a
            // print dialog.
            if (!s.window->isVisible())
                s.window->show();
            QTest::qWait(0); // the forms' activation runs after their first showing
            QCoreApplication::processEvents();
        }
        return s;
    }

private:
    using Builder = std::function<Scene()>;

    // Makes a window that is its own owner. Arguments are forwarded as they come, so an object
    // passed by reference must outlive the window.
    template <class W, class... A>
    static Scene own(A &&...args)
    {
        Scene s;
        auto w = std::make_unique<W>(std::forward<A>(args)...);
        // Taken before the move, which leaves w empty.
        s.window = w.get();
        s.owner = std::move(w);
        return s;
    }

    void add(const QString &name, Builder b) { m_builders.emplace(name, std::move(b)); }

    // Only registers the builders; a window is made when open() asks for it. The lambdas run long
    // after the loops have ended, so they copy the loops' own values, while side refers to the
    // object the side functions return.
    void build()
    {
        add(QStringLiteral("main menu"), [] { return own<qm::menu::FrmMain>(); });
        add(QStringLiteral("first start offer"), [this] { return own<qm::menu::FrmFirstStart>(folder()); });
        add(QStringLiteral("help viewer"), [this] {
            return own<qm::menu::FrmHelp>(QDir(folder()).filePath(QStringLiteral("orders.hlp")), QStringLiteral("buydesk"));
        });
        // The prefix gives names such as "purchase order list" and "sales order search".
        for (bool sales : {false, true}) {
            const qm::orders::OrderSide &side = sales ? qm::orders::salesSide() : qm::orders::purchaseSide();
            const QString p = sales ? QStringLiteral("sales ") : QStringLiteral("purchase ");
            const QString orderNo = sales ? QStringLiteral("5002") : QStringLiteral("1001");
            add(p + QStringLiteral("order list"), [this, &side] { return own<qm::orders::OrderListForm>(orderProgram(side)); });
            add(p + QStringLiteral("order header"), [this, &side, orderNo] {
                auto &prog = orderProgram(side);
                // The order number is set before the form is made, so the form can start from it.
                prog.CurrentOrderNo = orderNo;
                return own<qm::orders::OrderHeaderForm>(prog);
            });
            add(p + QStringLiteral("order lines"), [this, &side, orderNo] {
                auto &prog = orderProgram(side);
                prog.CurrentOrderNo = orderNo;
                return own<qm::orders::OrderLineForm>(prog);
            });
            add(p + QStringLiteral("order search"), [this, sales] {
                return own<qm::FrmSearch>(sales ? qm::search::SalesOrders : qm::search::PurchaseOrders, condition());
            });
        }
        add(QStringLiteral("inventory list"), [] { return own<qm::inventory::FrmInventlst>(); });
        add(QStringLiteral("inventory item"), [] { return own<qm::inventory::FrmInvMt>(); });
        add(QStringLiteral("inventory search"), [this] { return own<qm::FrmSearch>(qm::search::Inventory, condition()); });
        for (bool customers : {true, false}) {
            const qm::parties::PartySide &side = customers ? qm::parties::customerSide() : qm::parties::vendorSide();
            const QString p = customers ? QStringLiteral("customer ") : QStringLiteral("vendor ");
            add(p + QStringLiteral("list"), [this, &side] {
                m_partyPrograms.emplace_back(side);
                return own<qm::parties::PartyListForm>(m_partyPrograms.back());
            });
            add(p + QStringLiteral("search"), [this, customers] {
                return own<qm::FrmSearch>(customers ? qm::search::Customers : qm::search::Vendors, condition());
            });
        }
        add(QStringLiteral("company"), [] { return own<qm::company::CompanyDialog>(); });
        add(QStringLiteral("categories"), [] { return own<qm::company::frmCatlst>(); });
        add(QStringLiteral("import"), [] { return own<qm::transfer::ImportForm>(); });
        add(QStringLiteral("export"), [] { return own<qm::transfer::ExportForm>(); });
        add(QStringLiteral("inventory update"), [] { return own<qm::batch::PostingDialog>(); });
        add(QStringLiteral("purge"), [] { return own<qm::batch::PurgeDialog>(); });
        for (const qm::print::PrintProgram *prog : qm::print::allPrintPrograms())
            add(QStringLiteral("print ") + prog->name, [prog] { return own<qm::print::PrintDialog>(*prog); });
        add(QStringLiteral("printer options"), [] { return printSubDialog(QStringLiteral("Printer")); });
        add(QStringLiteral("print to file settings"), [] { return printSubDialog(QStringLiteral("File")); });
        add(QStringLiteral("report window"), [] {
            Scene s = own<qm::print::PrintDialog>(qm::print::buysheet);
            s.owner->show();
            // The preview exists only after the print button is clicked. It becomes the window,
            // and the dialog behind it stays the owner.
            s.owner->findChild<QPushButton *>(QStringLiteral("Print_Report"))->click();
            s.window = s.owner->findChild<qm::report::ReportControl *>(QStringLiteral("Report1"))->lastPreview();
            return s;
        });
    }

    // The destination list's entry opens its dialog, as a pick from the list does.
    static Scene printSubDialog(const QString &entry)
    {
        Scene s = own<qm::print::PrintDialog>(qm::print::buysheet);
        auto *d = static_cast<qm::print::PrintDialog *>(s.owner.get());
        d->show();
        auto *list = d->findChild<QComboBox *>(QStringLiteral("OutputList"));
        const int i = list->findText(entry);
        list->setCurrentIndex(i);
        // Setting the index from code doesn't emit activated, which QComboBox keeps for a user's
        // choice, so the signal is sent by hand.
        Q_EMIT list->activated(i);
        // "File" gives the print to file dialog and any other entry the copies dialog. The casts
        // give both branches one type.
        s.window = entry == QStringLiteral("File") ? static_cast<QWidget *>(d->printToFileDialog())
                                                   : static_cast<QWidget *>(d->copiesDialog());
        return s;
    }

    // A new program for each opening, so an order number set for one window doesn't carry over to
    // the next.
    qm::orders::OrderProgram &orderProgram(const qm::orders::OrderSide &side)
    {
        m_orderPrograms.emplace_back(side);
        return m_orderPrograms.back();
    }
    // The pattern is a lone asterisk on the vendor name, and the searches for items and customers
    // start from the same condition. Each search gets its own object.
    qm::Condition &condition()
    {
        m_conditions.emplace_back(qm::Condition::like(QStringLiteral("vendorname"), QStringLiteral("*")));
        return m_conditions.back();
    }

    QTemporaryDir m_dir;
    // Must stay after m_dir: it is built from that folder's path, and is destroyed before the
    // folder is removed.
    InDir m_cwd;
    std::map<QString, Builder> m_builders;
    // Deques, because adding at the end leaves the existing elements where they are. A vector
    // could move them as it grows, and the windows already open would hold dangling references.
    std::deque<qm::orders::OrderProgram> m_orderPrograms;
    std::deque<qm::parties::PartyProgram> m_partyPrograms;
    std::deque<qm::Condition> m_conditions;
};

} // namespace qmtest
