/*
 * Edits a copy of one coffee line in three tabs and hands it back through itemAccepted. The
 * constructor builds the tabs, then fillFields() puts the line into them and notes what the number
 * fields showed; the fields are connected after that, so filling them runs no checks. Edits to the
 * fields OK depends on run checkValidity(), which enables the button while isComplete() holds.
 * accept() checks once more, takes the result of enteredLine() and emits it. Weights and prices go
 * back to pounds there, whatever unit they were entered in.
 */
#include "PurchaseCoffeeItemDialog.h"

#include "CertificationEditor.h"
#include "DialogButtons.h"
#include "NumberTexts.h"
#include "NumericEdit.h"
#include "PoundsPerKilogram.h"
#include "UnitQuantityEdit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const char *const WeightUnitKey = "InventoryWeightSelection";
const char *const CostModeKey = "PurchaseCostModeSelection";
// The units are told apart by these texts, stored as data beside the labels. They stay
// untranslated, while the labels go through tr().
const char *const Pounds = "Lb";
const char *const Kilograms = "Kg";
const char *const Total = "Total";
const char *const PerPound = "PerLb";
const char *const PerKilogram = "PerKg";

// Compares the data of the chosen unit, not its label, so it works in any language.
bool selected(const UnitQuantityEdit *edit, const char *unit)
{
    return edit->currentData().toString() == QLatin1String(unit);
}

// The object name lets findChild() reach the field. The field has no parent until a layout takes
// it.
QLineEdit *namedLineEdit(const QString &text, const char *name)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}
} // namespace

// The certification model is created before the body runs because buildCertificationsTab() hands
// it to the view.
PurchaseCoffeeItemDialog::PurchaseCoffeeItemDialog(const InvoiceItem &line)
    : QDialog(nullptr), m_line(line), m_certifications(new QStandardItemModel(this))
{
    // A queued connection can carry the argument of itemAccepted only if the type is registered.
    InvoiceItem::registerMetaType();
    setWindowTitle(tr("Purchase Coffee Item - Quirel"));
    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget;
    tabs->setUsesScrollButtons(false); // the dialog widens to show every tab
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->addTab(buildRequiredTab(), tr("Required"));
    tabs->addTab(buildAttributesTab(), tr("Attributes"));
    tabs->addTab(buildCertificationsTab(), tr("Certifications"));
    layout->addWidget(tabs);
    // checkValidity() uses this button, so it must exist before the connections below and the
    // first check.
    m_ok = DialogButtons::addOkCancel(this, layout);

    // Must follow the building of the tabs: it writes into their widgets and chooses the numbers
    // by the units selected there.
    fillFields();

    connect(m_name, &QLineEdit::editingFinished, this, &PurchaseCoffeeItemDialog::checkValidity);
    connect(m_origin, &QLineEdit::editingFinished, this, &PurchaseCoffeeItemDialog::checkValidity);
    connect(m_weight, &UnitQuantityEdit::editingFinished, this, &PurchaseCoffeeItemDialog::checkValidity);
    connect(m_cost, &UnitQuantityEdit::editingFinished, this, &PurchaseCoffeeItemDialog::checkValidity);
    connect(m_bags, &NumericEdit::editingFinished, this, &PurchaseCoffeeItemDialog::checkValidity);
    // Also while typing: a disabled OK could not be clicked to finish the
    // last field, and an enabled one must not outlive a field made invalid.
    connect(m_name, &QLineEdit::textChanged, this, &PurchaseCoffeeItemDialog::checkValidity);
    connect(m_origin, &QLineEdit::textChanged, this, &PurchaseCoffeeItemDialog::checkValidity);
    connect(m_weight, &UnitQuantityEdit::textChanged, this, &PurchaseCoffeeItemDialog::checkValidity);
    connect(m_cost, &UnitQuantityEdit::textChanged, this, &PurchaseCoffeeItemDialog::checkValidity);
    connect(m_bags, &NumericEdit::textChanged, this, &PurchaseCoffeeItemDialog::checkValidity);
    // A unit can turn finite numbers into an overflowing line.
    connect(m_weight, &UnitQuantityEdit::currentIndexChanged, this, &PurchaseCoffeeItemDialog::checkValidity);
    connect(m_cost, &UnitQuantityEdit::currentIndexChanged, this, &PurchaseCoffeeItemDialog::checkValidity);
    // Sets OK for the starting values; a new line without a name begins with the button disabled.
    checkValidity();
}

// Creates the fields empty; fillFields() adds the values. All the fields isComplete() looks at are
// on this page.
QWidget *PurchaseCoffeeItemDialog::buildRequiredTab()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    m_name = namedLineEdit(QString(), "name");
    m_origin = namedLineEdit(QString(), "origin");
    m_weight = new UnitQuantityEdit;
    m_weight->setObjectName(QStringLiteral("weight"));
    m_weight->addUnit(tr("Lb"), QString::fromLatin1(Pounds));
    m_weight->addUnit(tr("Kg"), QString::fromLatin1(Kilograms));
    m_weight->setSettingsKey(QString::fromLatin1(WeightUnitKey), QString::fromLatin1(Pounds));
    m_cost = new UnitQuantityEdit;
    m_cost->setObjectName(QStringLiteral("cost"));
    m_cost->addUnit(tr("Total"), QString::fromLatin1(Total));
    m_cost->addUnit(tr("Per Lb"), QString::fromLatin1(PerPound));
    m_cost->addUnit(tr("Per Kg"), QString::fromLatin1(PerKilogram));
    m_cost->setSettingsKey(QString::fromLatin1(CostModeKey), QString::fromLatin1(Total));
    m_bags = new NumericEdit;
    m_bags->setObjectName(QStringLiteral("bags"));
    m_decaf = new QCheckBox(tr("Is Decaffeinated"));
    m_decaf->setObjectName(QStringLiteral("decaf"));
    m_decafMethod = namedLineEdit(QString(), "decafMethod");

    form->addRow(tr("Name:"), m_name);
    form->addRow(tr("Origin"), m_origin);
    form->addRow(tr("Weight:"), m_weight);
    form->addRow(tr("Cost:"), m_cost);
    form->addRow(tr("Bags:"), m_bags);
    auto *decafRow = new QHBoxLayout;
    decafRow->addWidget(m_decaf);
    decafRow->addWidget(new QLabel(tr("Decaf Method:")));
    decafRow->addWidget(m_decafMethod, 1);
    form->addRow(decafRow);
    return page;
}

// Free text that isComplete() does not look at, so these fields may stay empty.
QWidget *PurchaseCoffeeItemDialog::buildAttributesTab()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    m_reference = namedLineEdit(QString(), "reference");
    m_region = namedLineEdit(QString(), "region");
    m_producer = namedLineEdit(QString(), "producer");
    m_grade = namedLineEdit(QString(), "grade");
    m_milling = namedLineEdit(QString(), "milling");
    m_drying = namedLineEdit(QString(), "drying");
    form->addRow(tr("Reference:"), m_reference);
    form->addRow(tr("Region:"), m_region);
    form->addRow(tr("Producer:"), m_producer);
    form->addRow(tr("Grade:"), m_grade);
    form->addRow(tr("Milling:"), m_milling);
    form->addRow(tr("Drying:"), m_drying);
    return page;
}

// The view works directly on the model that enteredLine() reads. Neither the view nor the items
// turn off editing in place, so names changed there are delivered as well.
QWidget *PurchaseCoffeeItemDialog::buildCertificationsTab()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    m_certificationView = new QListView;
    m_certificationView->setObjectName(QStringLiteral("certifications"));
    m_certificationView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_certificationView->setModel(m_certifications);
    layout->addWidget(m_certificationView, 1);

    auto *buttons = new QVBoxLayout;
    auto *newButton = new QPushButton(tr("New"));
    newButton->setObjectName(QStringLiteral("newCertification"));
    m_editCertification = new QPushButton(tr("Edit"));
    m_editCertification->setObjectName(QStringLiteral("editCertification"));
    m_deleteCertification = new QPushButton(tr("Delete"));
    m_deleteCertification->setObjectName(QStringLiteral("deleteCertification"));
    buttons->addWidget(newButton);
    buttons->addWidget(m_editCertification);
    buttons->addStretch();
    buttons->addWidget(m_deleteCertification);
    layout->addLayout(buttons);

    connect(newButton, &QPushButton::clicked, this, &PurchaseCoffeeItemDialog::newCertification);
    connect(m_editCertification, &QPushButton::clicked, this,
            &PurchaseCoffeeItemDialog::editCertification);
    connect(m_deleteCertification, &QPushButton::clicked, this,
            &PurchaseCoffeeItemDialog::deleteCertification);
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(m_certificationView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PurchaseCoffeeItemDialog::updateCertificationButtons);
    // Removing the selected row changes the selection without telling
    // selectionChanged on every style.
    connect(m_certifications, &QAbstractItemModel::rowsRemoved, this,
            &PurchaseCoffeeItemDialog::updateCertificationButtons);
    // Nothing is selected yet, so Edit and Delete start disabled.
    updateCertificationButtons();
    return page;
}

// Shows the line in the units selected now and notes the text and unit of the number fields for
// the "kept" checks. It appends certifications without clearing the list, so a second call would
// show them twice.
void PurchaseCoffeeItemDialog::fillFields()
{
    m_name->setText(m_line.name);
    m_origin->setText(m_line.origin);
    m_decafMethod->setText(m_line.decafMethod);
    m_decaf->setChecked(m_line.decaf);
    m_reference->setText(m_line.reference);
    m_region->setText(m_line.region);
    m_producer->setText(m_line.producer);
    m_grade->setText(m_line.grade);
    m_milling->setText(m_line.milling);
    m_drying->setText(m_line.drying);

    // Kilograms come from a division and are cut to 15 digits, so 132 pounds show as 60. Pounds
    // are shown exactly.
    if (selected(m_weight, Kilograms))
        m_weight->setText(NumberTexts::converted(m_line.weight / PoundsPerKilogram));
    else if (selected(m_weight, Pounds) || m_line.weight > 0.0)
        m_weight->setText(NumberTexts::shortest(m_line.weight));
    // Read back from the field, because weightKept() later compares with what the field returns.
    m_shownWeight = m_weight->text();
    m_shownWeightUnit = m_weight->currentIndex();

    // The number is kept beside its text, so that enteredLine() can use it without the rounding of
    // the text when just the weight changes.
    if (selected(m_cost, Total)) {
        m_shownCostNumber = m_line.totalCost;
        m_cost->setText(NumberTexts::shortest(m_shownCostNumber));
    } else if (selected(m_cost, PerPound)) {
        m_shownCostNumber = m_line.unitCost;
        m_cost->setText(NumberTexts::shortest(m_shownCostNumber));
    } else if (selected(m_cost, PerKilogram)) {
        // A price per kilogram is the larger one: 2.5 per pound shows as 5.5.
        m_shownCostNumber = m_line.unitCost * PoundsPerKilogram;
        m_cost->setText(NumberTexts::converted(m_shownCostNumber));
    }
    m_shownCost = m_cost->text();
    m_shownCostMode = m_cost->currentIndex();

    m_bags->setText(NumberTexts::shortest(m_line.bags));
    m_shownBags = m_bags->text();

    for (const QString &certification : std::as_const(m_line.certifications))
        m_certifications->appendRow(new QStandardItem(certification));
}

// The unit counts too, because the same text means another weight in another unit. Typing the old
// text again makes the field count as kept.
bool PurchaseCoffeeItemDialog::weightKept() const
{
    return m_weight->text() == m_shownWeight && m_weight->currentIndex() == m_shownWeightUnit;
}

bool PurchaseCoffeeItemDialog::costKept() const
{
    return m_cost->text() == m_shownCost && m_cost->currentIndex() == m_shownCostMode;
}

bool PurchaseCoffeeItemDialog::bagsKept() const
{
    return m_bags->text() == m_shownBags;
}

// Builds the line from the fields without changing m_line. Weight comes first, since the cost is
// worked out from it. With a weight of 0 the unit cost is infinite or NaN, so callers should ask
// isComplete() before using the result.
InvoiceItem PurchaseCoffeeItemDialog::enteredLine() const
{
    // Starting from the copy carries over the line type, which no field here edits.
    InvoiceItem line = m_line;
    line.name = m_name->text();

    // Converting the shown text back would drift: 100 pounds show as 45.4545454545455 kilograms,
    // and times 2.2 that is slightly more than 100.
    if (weightKept())
        line.weight = m_line.weight;
    else if (selected(m_weight, Kilograms))
        line.weight = m_weight->value() * PoundsPerKilogram;
    else
        line.weight = m_weight->value();

    // The stored costs stand only if the weight is unchanged too, because a new weight changes the
    // total or the unit cost.
    if (weightKept() && costKept()) {
        line.totalCost = m_line.totalCost;
        line.unitCost = m_line.unitCost;
    } else {
        // A kept cost field holds its meaning when the weight changes. From 100 to 120 pounds, a
        // price of 3 per pound gives a total of 360, while a total of 300 stays and the unit cost
        // falls to 2.5.
        const double cost = costKept() ? m_shownCostNumber : m_cost->value();
        if (selected(m_cost, PerPound))
            line.totalCost = cost * line.weight;
        else if (selected(m_cost, PerKilogram))
            line.totalCost = cost * (line.weight / PoundsPerKilogram);
        else
            line.totalCost = cost;
        // Worked out from the total in each mode, so the stored price is per pound. For 220 pounds
        // at 5.5 per kilogram the total is 5.5 * 100 = 550 and the unit cost 550 / 220 = 2.5.
        line.unitCost = line.totalCost / line.weight;
    }

    line.bags = bagsKept() ? m_line.bags : m_bags->value();
    line.origin = m_origin->text();
    line.decaf = m_decaf->isChecked();
    // Text left in the method field is dropped when the box is not checked.
    line.decafMethod = line.decaf ? m_decafMethod->text() : QString();
    line.reference = m_reference->text();
    line.region = m_region->text();
    line.producer = m_producer->text();
    line.grade = m_grade->text();
    line.milling = m_milling->text();
    line.drying = m_drying->text();
    // The list replaces the old certifications as a whole, in the order of its rows.
    line.certifications.clear();
    for (int row = 0; row < m_certifications->rowCount(); ++row)
        line.certifications.append(m_certifications->item(row)->text());
    return line;
}

// Needs a name, an origin, three readable numbers, and a weight and bag count above 0; the cost
// has no lower bound here.
bool PurchaseCoffeeItemDialog::isComplete() const
{
    bool weightOk = false;
    bool costOk = false;
    bool bagsOk = false;
    const double weight = m_weight->value(&weightOk);
    m_cost->value(&costOk);
    const double bags = m_bags->value(&bagsOk);
    // The order matters: enteredLine() and the finite check divide by weight and bags, and &&
    // reaches them only once both are above 0. As an example of overflow, 1e200 pounds at 1e200
    // per pound give an infinite total.
    return !m_name->text().isEmpty() && weightOk && costOk && bagsOk
           && !m_origin->text().isEmpty() && weight > 0.0 && bags > 0.0
           // A product of large numbers can still overflow.
           && enteredLine().hasFiniteNumbers();
}

void PurchaseCoffeeItemDialog::checkValidity()
{
    m_ok->setEnabled(isComplete());
}

void PurchaseCoffeeItemDialog::accept()
{
    // Return in a field may reach the default button before its check ran.
    if (!isComplete()) {
        // The dialog stays open, and OK now shows that the line is not complete.
        checkValidity();
        return;
    }
    // The line is taken before the dialog closes. Receivers of itemAccepted run after
    // QDialog::accept(), when the dialog is already hidden and its result set.
    m_line = enteredLine();
    QDialog::accept();
    Q_EMIT itemAccepted(m_line);
}

void PurchaseCoffeeItemDialog::newCertification()
{
    // The editor gets no parent, so its lifetime is settled by the two deleteLater connections: it
    // goes when it is finished or when this dialog is destroyed, whichever comes first.
    auto *editor = new CertificationEditor(QString());
    // show() returns at once, so the row is added later, when the editor reports a name; a
    // cancelled editor adds nothing.
    connect(editor, &CertificationEditor::itemAccepted, this, [this](const QString &name) {
        m_certifications->appendRow(new QStandardItem(name));
    });
    connect(editor, &QDialog::finished, editor, &QObject::deleteLater);
    connect(this, &QObject::destroyed, editor, &QObject::deleteLater);
    editor->show();
}

void PurchaseCoffeeItemDialog::editCertification()
{
    // The view allows a single selection, so there is at most one row to edit.
    const QModelIndexList rows = m_certificationView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // Follows its row when rows above it go; gone when the row itself goes.
    const QPersistentModelIndex edited(rows.first());
    auto *editor = new CertificationEditor(edited.data().toString());
    connect(editor, &CertificationEditor::itemAccepted, this, [this, edited](const QString &name) {
        // The row can be deleted while the editor is open; the new name is then dropped.
        if (edited.isValid())
            m_certifications->setData(edited, name);
    });
    connect(editor, &QDialog::finished, editor, &QObject::deleteLater);
    connect(this, &QObject::destroyed, editor, &QObject::deleteLater);
    editor->show();
}

void PurchaseCoffeeItemDialog::deleteCertification()
{
    const QModelIndexList rows = m_certificationView->selectionModel()->selectedRows();
    // Removing the row also sends rowsRemoved, which updates the buttons.
    if (!rows.isEmpty())
        m_certifications->removeRow(rows.first().row());
}

void PurchaseCoffeeItemDialog::updateCertificationButtons()
{
    // Edit and Delete act on the selected row, so both are enabled just while there is one.
    const bool hasSelection = m_certificationView->selectionModel()->hasSelection();
    m_editCertification->setEnabled(hasSelection);
    m_deleteCertification->setEnabled(hasSelection);
}
