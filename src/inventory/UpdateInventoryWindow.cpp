/*
 * Takes a counted stock of one green coffee in bags, pounds or kilograms and stores it as pounds.
 * The constructor builds the controls and posts the read of the coffees; when it arrives,
 * listArrived() fills m_items and the combo box in the same order, so a combo index is also an
 * index into m_items. save() converts the count and posts it, and countStored() writes the stored
 * quantity back into m_items when the answer comes.
 */
#include "UpdateInventoryWindow.h"

#include "ElidingComboBox.h"
#include "GreenInventoryRequest.h"
#include "NumberTexts.h"
#include "PoundsPerKilogram.h"
#include "QuitMenu.h"
#include "RequestPoster.h"
#include "StatusLabel.h"
#include "UpdateInventoryRequest.h"
#include "WeightSpinBox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

UpdateInventoryWindow::UpdateInventoryWindow() : QuirelWindow(QStringLiteral("UpdateInventoryWindow"))
{
    setWindowTitle(tr("Update Inventory - Quirel"));
    QuitMenu::addTo(this);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    auto *row = new QHBoxLayout;
    m_coffee = new ElidingComboBox;
    m_coffee->setObjectName(QStringLiteral("greenCoffee"));
    // Wide enough for a name and its id.
    m_coffee->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_coffee->setMinimumContentsLength(24);
    // A whole lot must fit in any unit, as in every other weight entry.
    m_quantity = new WeightSpinBox;
    m_quantity->setObjectName(QStringLiteral("quantity"));
    m_unit = new QComboBox;
    m_unit->setObjectName(QStringLiteral("unit"));
    // The order must match the Unit enum, because save() switches on the index: 0 is bags, 1
    // pounds, 2 kilograms.
    m_unit->addItem(tr("bag"));
    m_unit->addItem(tr("Lb"));
    m_unit->addItem(tr("Kg"));
    row->addWidget(m_coffee, 1);
    row->addWidget(m_quantity);
    row->addWidget(m_unit);
    layout->addLayout(row);
    m_summary = new QLabel(QStringLiteral(" "));
    m_summary->setObjectName(QStringLiteral("summary"));
    layout->addWidget(m_summary);
    m_status = new StatusLabel;
    layout->addWidget(m_status);
    // Why Save is off, in view: a disabled button shows no tooltip.
    m_saveHint = new StatusLabel;
    m_saveHint->setObjectName(QStringLiteral("saveHint"));
    layout->addWidget(m_saveHint);
    m_save = new QPushButton(tr("Save"));
    m_save->setObjectName(QStringLiteral("save"));
    layout->addWidget(m_save);
    layout->addStretch();
    setCentralWidget(central);

    // Connected before the list is read, so the first coffee added, which becomes the current one,
    // fills the summary by itself.
    connect(m_coffee, &QComboBox::currentIndexChanged, this, &UpdateInventoryWindow::showSummary);
    connect(m_quantity, &WeightSpinBox::shownTextChanged, this, &UpdateInventoryWindow::updateSaveState);
    connect(m_save, &QPushButton::clicked, this, &UpdateInventoryWindow::save);

    auto *request = new GreenInventoryRequest;
    connect(request, &RequestInfo::requestFinished, this, [this, request] { listArrived(request); });
    RequestPoster::post(request);
}

void UpdateInventoryWindow::listArrived(GreenInventoryRequest *request)
{
    m_coffee->clear();
    // Has to be set before the box is filled: the first addItem() makes index 0 current and so
    // runs showSummary(0), which reads m_items.
    m_items = request->items();
    for (const GreenInventoryItem &item : std::as_const(m_items))
        m_coffee->addItem(QStringLiteral("%1 (%2)").arg(item.name, QString::number(item.id)));
    if (!request->succeeded())
        m_status->setStatus(tr("The green coffees could not be read: %1").arg(request->errorMessage()));
}

void UpdateInventoryWindow::showSummary(int index)
{
    // The index is -1 while the box is empty, for instance after clear().
    if (index < 0 || index >= m_items.size())
        return;
    const GreenInventoryItem &item = m_items.at(index);
    const QString pounds = NumberTexts::converted(item.quantity);
    // Without a bag size there is no bag count to show; a bag size next to
    // nothing gives none either, only an overflow.
    const double bags = item.hasBagSize() ? item.quantity / item.lbPerBag : 0.0;
    // 300 pounds at 150 pounds a bag show as 2 bags; at 1e-320 pounds a bag the division gives
    // infinity, and only the pounds are shown.
    if (item.hasBagSize() && std::isfinite(bags))
        m_summary->setText(tr("%1 Lb (%2 bags)").arg(pounds, NumberTexts::bagCount(bags)));
    else
        m_summary->setText(tr("%1 Lb").arg(pounds));
}

// A count shown that the box does not take would be saved as the count
// before it.
void UpdateInventoryWindow::updateSaveState()
{
    // An empty refusal means the count is accepted: it enables Save, removes the tool tip and
    // hides the hint, all from the one text.
    const QString refusal = m_quantity->refusal();
    m_save->setEnabled(refusal.isEmpty());
    m_save->setToolTip(refusal);
    m_saveHint->setStatus(refusal);
}

void UpdateInventoryWindow::save()
{
    const int index = m_coffee->currentIndex();
    if (index < 0 || index >= m_items.size() || !m_quantity->refusal().isEmpty())
        return;
    const GreenInventoryItem &item = m_items.at(index);
    // The count becomes pounds before it is sent: 3 bags of 150 pounds are stored as 450. Pounds
    // need no conversion and take the default branch.
    double pounds = m_quantity->value();
    switch (m_unit->currentIndex()) {
    case BagUnit:
        if (!item.hasBagSize()) {
            // A count would otherwise be stored as 0 pounds.
            m_status->setStatus(tr("%1 has no bag size: count it in Lb or Kg.").arg(item.name));
            return;
        }
        pounds *= item.lbPerBag;
        break;
    case KilogramUnit:
        pounds *= PoundsPerKilogram;
        break;
    default:
        break;
    }
    // The multiplication can overflow even when the count itself is finite, so the check comes
    // after the conversion.
    if (!std::isfinite(pounds)) {
        m_status->setStatus(tr("The count of %1 is not a finite number of pounds.").arg(item.name));
        return;
    }
    m_status->clearStatus();
    // The request carries its own id and pounds, so changing the coffee, count or unit while it is
    // pending does not alter what is stored.
    auto *request = new UpdateInventoryRequest(item.id, pounds);
    // The handler is connected before posting so that the answer cannot be missed. When post()
    // returns false the request is already deleted and must not be touched again.
    connect(request, &RequestInfo::requestFinished, this, [this, request] { countStored(request); });
    if (!RequestPoster::post(request))
        m_status->setStatus(tr("The count was not stored: there is no database connection."));
}

void UpdateInventoryWindow::countStored(UpdateInventoryRequest *request)
{
    // Asked before succeeded(), so that a lost answer gets its own message instead of being told
    // as a definite failure. In both cases m_items keeps the old quantity.
    if (request->outcomeUnknown()) {
        m_status->setStatus(tr("It is not known whether the count was stored: the database's answer "
                               "was lost (%1). Check the coffee's stock before counting it again.")
                                .arg(request->errorMessage()));
        return;
    }
    if (!request->succeeded()) {
        m_status->setStatus(tr("The count was not stored: %1").arg(request->errorMessage()));
        return;
    }
    // Found by id: the list keeps its order, but the selection may have moved.
    for (int index = 0; index < m_items.size(); ++index) {
        if (m_items.at(index).id != request->item())
            continue;
        // The local copy is updated without reading the list again; the summary is redrawn only if
        // this coffee is the one selected.
        m_items[index].quantity = request->quantity();
        if (index == m_coffee->currentIndex())
            showSummary(index);
        break;
    }
}
