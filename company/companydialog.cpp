#include "companydialog.h"
#include "busycursor.h"
#include "formats.h"
#include "messagebox.h"
#include "twips.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace qm::company {

namespace {
struct FieldPlace {
    const char *label;
    const char *field;
    int maxLength; // 0: no limit of the box's own
    int labelLeft, labelTop, labelWidth;
    int boxLeft, boxTop, boxWidth;
};

const FieldPlace fieldPlaces[8] = {
    {"Name:", "CompanyName", 40, 120, 600, 1815, 2040, 525, 4335},
    {"Address:", "Address", 40, 120, 960, 1815, 2040, 960, 4335},
    {"City:", "City", 30, 120, 1440, 1815, 2040, 1440, 2415},
    {"State:", "ST", 2, 4800, 1440, 780, 5640, 1440, 495},
    {"Zip Code:", "ZipCode", 10, 6480, 1440, 900, 7440, 1440, 1575},
    {"Phone Number:", "Phone", 20, 120, 2160, 1815, 2040, 2160, 2415},
    {"Fax Number:", "Fax", 20, 120, 2640, 1815, 2040, 2640, 2415},
    {"Sales Tax Rate:", "SalesTax", 0, 120, 3120, 1815, 2040, 3120, 1215},
};
} // namespace

CompanyDialog::CompanyDialog(QWidget *parent) : RecordForm(parent)
{
    setObjectName(QStringLiteral("CompanyDialog"));
    setWindowTitle(QStringLiteral("Company Maintenance"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    placeTwips(this, 1395, 975, 9360, 4605);
    setFixedSize(size());

    // Hidden: the user never moves between company records.
    Data1 = new DataControl(this);
    Data1->setObjectName(QStringLiteral("Data1"));
    Data1->setCaption(QStringLiteral("Company"));
    Data1->setRecordSource(RecordSource::ofTable(tables::Company));
    Data1->hide();

    for (int i = 0; i < 8; ++i) {
        const FieldPlace &p = fieldPlaces[i];
        auto *box = new BoundTextBox(this);
        box->setObjectName(QStringLiteral("txtFields(%1)").arg(i));
        if (p.maxLength > 0)
            box->setMaxLength(p.maxLength);
        placeTwips(box, p.boxLeft, p.boxTop, p.boxWidth, 285);
        box->setDataSource(Data1, QString::fromLatin1(p.field));
        txtFields[i] = box;
        auto *label = new QLabel(QString::fromLatin1(p.label), this);
        label->setObjectName(QStringLiteral("lblFields(%1)").arg(i));
        placeTwips(label, p.labelLeft, p.labelTop, p.labelWidth, 285);
        // A caption wider than its design box in this font grows up to its box.
        growToFit(label, Qt::AlignLeft, 0, box->x() - twips(60));
        label->setBuddy(box);
    }

    cmdAdd = makeButton(QStringLiteral("cmdAdd"), QStringLiteral("&Add"), 240, 4065, 975, 300);
    cmdDelete = makeButton(QStringLiteral("cmdDelete"), QStringLiteral("&Delete"), 1320, 4065, 975, 300);
    cmdRefresh = makeButton(QStringLiteral("cmdRefresh"), QStringLiteral("&Refresh"), 2400, 4065, 975, 300);
    cmdUpdate = makeButton(QStringLiteral("cmdUpdate"), QStringLiteral("&Update"), 3480, 4065, 975, 300);
    cmdClose = makeButton(QStringLiteral("cmdClose"), QStringLiteral("&Close"), 4560, 4065, 975, 300);
    QWidget *order[] = {txtFields[0], txtFields[1], txtFields[2], txtFields[3], txtFields[4], txtFields[5], txtFields[6],
                        txtFields[7], cmdAdd,       cmdDelete,    cmdRefresh,   cmdUpdate,    cmdClose};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    setupSkeleton(Data1, QStringLiteral("Data error: "));
}

void CompanyDialog::showEvent(QShowEvent *e)
{
    RecordForm::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        Form_Activate();
    }
}

void CompanyDialog::Form_Activate()
{
    Data1->setDatabaseName(Database::defaultPath());
    Data1->refresh();
    cursor::normal();
}

void CompanyDialog::cmdAdd_Click()
{
    RecordForm::cmdAdd_Click();
    cursor::normal();
}

void CompanyDialog::cmdUpdate_Click()
{
    // With no record on screen (a new database, or the only record deleted)
    // the boxes still take typing; Update then begins the company record with
    // what was typed, as Add would have, instead of dropping it.
    if (!addmode && !Data1->recordset().hasCurrent()) {
        QStringList typed;
        for (BoundTextBox *box : txtFields)
            typed << box->text();
        if (std::any_of(typed.cbegin(), typed.cend(), [](const QString &t) { return !t.trimmed().isEmpty(); })) {
            cmdAdd_Click();
            for (int i = 0; i < typed.size(); ++i)
                txtFields[i]->setText(typed.at(i));
        }
    }
    // The rate is a number: text that is none is refused, not handed to the
    // engine or stored as 0; an empty box is a rate of 0.
    BoundTextBox *rate = txtFields[7];
    const fmt::NumberEntry entry = fmt::readNumberEntry(rate->text());
    if (entry.refused()) {
        msgBox(this, fmt::notANumberMessage(QStringLiteral("Sales Tax Rate")));
        focusOn(rate);
        return;
    }
    if (entry.kind == fmt::NumberEntry::Empty)
        rate->setText(QStringLiteral("0"));
    cursor::busy();
    Recordset &rs = Data1->recordset();
    if (addmode) {
        // The boxes go into the new record; only once it is stored does the
        // form leave adding, so a value the engine refuses can be corrected.
        // They are set here as well as by UpdateRecord, so that a second try
        // after such a refusal takes the corrected text.
        const bool stored = dbCall([&] {
                                for (BoundTextBox *box : txtFields)
                                    rs.setValue(box->dataField(), box->text());
                            })
                            && Data1->updateRecord();
        if (stored)
            finishAddSave();
    } else if (!dbCall([&] {
                   rs.edit();
                   rs.update();
               })) {
        // The boxes keep what was typed; the record set leaves edit.
        dbCall([&] { rs.cancelUpdate(); });
    }
    cursor::normal();
}

void CompanyDialog::cmdRefresh_Click()
{
    cursor::busy();
    Data1->refresh();
    focusOn(txtFields[0]);
    cursor::normal();
}

void CompanyDialog::cmdDelete_Click()
{
    RecordForm::cmdDelete_Click(); // no question; nothing happens without a record
    cursor::normal();
}

void CompanyDialog::cmdClose_Click() { unloadForm(); }

void CompanyDialog::onValidate(int, int *) { cursor::busy(); }

void CompanyDialog::onReposition()
{
    cursor::normal();
    showRecordPosition();
    focusOn(txtFields[0]);
}

} // namespace qm::company
