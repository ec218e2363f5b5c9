/*
 * Collects the lines of a purchase invoice in an item model and stores them with one request. Each
 * line lives whole in its model item; dialogs work on a copy and hand the result to acceptLine.
 * Changes to the lines end in updateSummary, which adds them up again and decides through
 * refusalReason whether Save is on. While a request runs, m_saving keeps the lines fixed, until
 * saveFinished closes the window or explains why it stays open.
 */
#include "PurchaseWindow.h"

#include "CoffeePurchaseRequest.h"
#include "ElidingComboBox.h"
#include "InvoiceCostTotal.h"
#include "NumberTexts.h"
#include "PurchaseCoffeeItemDialog.h"
#include "PurchaseFeeItemDialog.h"
#include "RequestPoster.h"
#include "StatusLabel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QtDebug>

#include <cmath>

namespace {
// The item's text is for the list alone; lineAt and editLine read the value under ItemRole.
// Replacing the whole item keeps the two in step.
QStandardItem *lineItem(const InvoiceItem &line)
{
    auto *item = new QStandardItem(line.name);
    item->setData(QVariant::fromValue(line), InvoiceItem::ItemRole);
    return item;
}

QPushButton *namedButton(const QString &text, const char *name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}
} // namespace

PurchaseWindow::PurchaseWindow()
    : QuirelWindow(QStringLiteral("PurchaseWindow")), m_lines(new QStandardItemModel(this))
{
    InvoiceItem::registerMetaType();
    setWindowTitle(tr("Purchase Coffee - Quirel"));
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);

    auto *header = new QFormLayout;
    m_date = new QDateEdit(QDate::currentDate());
    m_date->setObjectName(QStringLiteral("date"));
    m_vendor = new ElidingComboBox;
    m_vendor->setObjectName(QStringLiteral("vendor"));
    m_vendor->setEditable(true);
    m_invoice = new QLineEdit;
    m_invoice->setObjectName(QStringLiteral("invoice"));
    header->addRow(tr("Date:"), m_date);
    header->addRow(tr("Vendor:"), m_vendor);
    header->addRow(tr("Invoice:"), m_invoice);
    layout->addLayout(header);

    auto *linesRow = new QHBoxLayout;
    m_lineView = new QListView;
    m_lineView->setObjectName(QStringLiteral("lines"));
    m_lineView->setModel(m_lines);
    m_lineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lineView->setSelectionMode(QAbstractItemView::SingleSelection);
    linesRow->addWidget(m_lineView, 1);
    auto *buttons = new QVBoxLayout;
    m_newCoffee = namedButton(tr("New Coffee"), "newCoffee");
    m_newFee = namedButton(tr("New Fee"), "newFee");
    m_edit = namedButton(tr("Edit"), "edit");
    m_delete = namedButton(tr("Delete"), "delete");
    buttons->addWidget(m_newCoffee);
    buttons->addWidget(m_newFee);
    buttons->addWidget(m_edit);
    buttons->addStretch();
    buttons->addWidget(m_delete);
    linesRow->addLayout(buttons);
    layout->addLayout(linesRow, 1);

    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("summary"));
    layout->addWidget(m_summary);
    m_status = new StatusLabel;
    layout->addWidget(m_status);
    // Why Save is off, in view: a disabled button shows no tooltip.
    m_saveHint = new StatusLabel;
    m_saveHint->setObjectName(QStringLiteral("saveHint"));
    layout->addWidget(m_saveHint);
    m_save = namedButton(tr("Save"), "save");
    layout->addWidget(m_save);
    setCentralWidget(central);

    connect(m_newCoffee, &QPushButton::clicked, this, &PurchaseWindow::newCoffee);
    connect(m_newFee, &QPushButton::clicked, this, &PurchaseWindow::newFee);
    connect(m_edit, &QPushButton::clicked, this, &PurchaseWindow::editLine);
    connect(m_delete, &QPushButton::clicked, this, &PurchaseWindow::deleteLine);
    connect(m_save, &QPushButton::clicked, this, &PurchaseWindow::save);
    // Setting a model gives the view a new selection model, so this connection has to come after
    // setModel.
    connect(m_lineView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PurchaseWindow::updateLineButtons);
    connect(m_lines, &QAbstractItemModel::rowsRemoved, this, &PurchaseWindow::updateLineButtons);
    // These two calls set the first state of the buttons and the hint, so they need all the
    // widgets above to exist. With no lines yet, Save starts disabled.
    updateLineButtons();
    updateSummary();
}

InvoiceItem PurchaseWindow::lineAt(int row) const
{
    // The row must exist: item() returns null for a row outside the model. The callers loop up to
    // rowCount().
    return m_lines->item(row)->data(InvoiceItem::ItemRole).value<InvoiceItem>();
}

PurchaseWindow::Totals PurchaseWindow::totals() const
{
    Totals sums;
    for (int row = 0; row < m_lines->rowCount(); ++row) {
        const InvoiceItem line = lineAt(row);
        sums.bags += line.bags;
        sums.weight += line.weight;
        sums.cost += line.totalCost;
    }
    return sums;
}

bool PurchaseWindow::Totals::areFinite() const
{
    // Lines that are finite one by one can still add up to infinity: two weights of 1e308 do.
    return std::isfinite(bags) && std::isfinite(weight) && std::isfinite(cost);
}

void PurchaseWindow::updateSummary()
{
    const Totals sums = totals();
    const auto shown = [](double sum) {
        return std::isfinite(sum) ? NumberTexts::shortest(sum) : tr("too large");
    };
    m_summary->setText(tr("%1 Bags weighing %2 Lb for %3")
                           .arg(shown(sums.bags), shown(sums.weight), shown(sums.cost)));
    updateSaveState();
}

// An empty text means the invoice may be saved. The button state and save() both ask here, so they
// cannot disagree. The finite test comes before the report test, so sums that overflow get the
// more general message.
QString PurchaseWindow::refusalReason() const
{
    if (m_lines->rowCount() == 0)
        return tr("Add at least one coffee or fee line to save the invoice.");
    if (!totals().areFinite())
        return tr("The lines add up to more than can be stored: correct them to save the invoice.");
    return reportRefusal();
}

// The invoices report lists every invoice with the sum of its costs: one it
// cannot read would fail it for every range that holds the invoice.
QString PurchaseWindow::reportRefusal() const
{
    const QString largest = QStringLiteral("9999999999.99");
    InvoiceCostTotal total;
    for (int row = 0; row < m_lines->rowCount(); ++row) {
        const InvoiceItem line = lineAt(row);
        // Each cost is tested alone first, so that the message can name the line to correct. A
        // cost of 10^10 is refused even if another line of -10^10 would cancel it.
        if (!InvoiceCostTotal::fitsReport(line.totalCost))
            return tr("The cost of \"%1\", %2, is beyond what the invoices report can show (%3 either "
                      "way): correct it to save the invoice.")
                .arg(line.name, NumberTexts::shortest(line.totalCost), largest);
        // The decision rests on this exact sum, not on the rounded doubles of totals(), which only
        // supply the number in the message. Two lines of 6000000000 pass one by one, but their
        // 12000000000 is refused.
        total.add(line.totalCost);
    }
    if (!total.fitsReport())
        return tr("The lines cost %1 together, beyond what the invoices report can show (%2 either "
                  "way): correct them to save the invoice.")
            .arg(NumberTexts::shortest(totals().cost), largest);
    return QString();
}

void PurchaseWindow::updateSaveState()
{
    const QString reason = refusalReason();
    // A running save keeps the button off even when there is no reason to show, so the hint stays
    // empty then.
    m_save->setEnabled(!m_saving && reason.isEmpty());
    m_save->setToolTip(reason);
    m_saveHint->setStatus(reason);
}

// The dialog is shown without waiting for it, so the window stays usable and several dialogs can
// be open at once. Lines may therefore be deleted, or a save started, before one of them delivers;
// acceptLine sorts out these cases.
template <typename Dialog>
void PurchaseWindow::openDialog(const InvoiceItem &line, const QPersistentModelIndex &edited)
{
    auto *dialog = new Dialog(line);
    // Noted now, because the persistent index turns invalid once its row is deleted. Asked only on
    // delivery, an edit of a deleted line would look like a new line and be appended.
    const bool isEdit = edited.isValid();
    connect(dialog, &Dialog::itemAccepted, this, [this, edited, isEdit](const InvoiceItem &item) {
        acceptLine(item, edited, isEdit);
    });
    // The dialog gets no parent here, so these connections are what frees it: after it finishes,
    // or when the window goes first.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // A dialog of a closed window could only deliver into nothing.
    connect(this, &QObject::destroyed, dialog, &QObject::deleteLater);
    dialog->show();
}

// Takes a line from a dialog in one of three ways: a new line is appended, an edited one replaces
// its row, and one that came too late is refused with a message. If row 2 is being edited and row
// 0 is deleted meanwhile, edited.row() gives 1 and the right line is replaced.
void PurchaseWindow::acceptLine(const InvoiceItem &line, const QPersistentModelIndex &edited,
                                bool isEdit)
{
    if (m_saving) {
        // The lines of the invoice being stored are fixed already.
        m_refusedWhileSaving.append(line.name);
        m_status->setStatus(
            tr("The invoice is being stored; the line \"%1\" was not taken.").arg(line.name));
        return;
    }
    if (!isEdit) {
        m_lines->appendRow(lineItem(line));
    } else if (edited.isValid()) {
        // The row the dialog was opened for, wherever deletions moved it.
        m_lines->setItem(edited.row(), 0, lineItem(line));
    } else {
        m_status->setStatus(
            tr("The line \"%1\" was deleted while it was edited; the edit was not kept.")
                .arg(line.name));
        return;
    }
    // Only a line that was taken changes the sums; the refusals above return early and leave their
    // message standing.
    updateSummary();
}

void PurchaseWindow::newCoffee()
{
    openDialog<PurchaseCoffeeItemDialog>(InvoiceItem(), QPersistentModelIndex());
}

void PurchaseWindow::newFee()
{
    InvoiceItem fee;
    // A new InvoiceItem is a coffee line, so the type has to be set before the dialog copies it.
    // editLine later picks the dialog by this type.
    fee.type = InvoiceItem::FeeLine;
    openDialog<PurchaseFeeItemDialog>(fee, QPersistentModelIndex());
}

void PurchaseWindow::editLine()
{
    const QModelIndexList rows = m_lineView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // A plain index would go stale when rows above it are removed while the dialog is open.
    const QPersistentModelIndex edited(rows.first());
    const auto line = edited.data(InvoiceItem::ItemRole).value<InvoiceItem>();
    if (line.isCoffee())
        openDialog<PurchaseCoffeeItemDialog>(line, edited);
    else
        openDialog<PurchaseFeeItemDialog>(line, edited);
}

void PurchaseWindow::deleteLine()
{
    if (m_saving)
        return;
    const QModelIndexList rows = m_lineView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // An open dialog for this row keeps running, but its index is now invalid, so acceptLine will
    // report its edit as not kept.
    m_lines->removeRow(rows.first().row());
    updateSummary();
}

void PurchaseWindow::updateLineButtons()
{
    const bool hasSelection = m_lineView->selectionModel()->hasSelection() && !m_saving;
    m_edit->setEnabled(hasSelection);
    m_delete->setEnabled(hasSelection);
}

void PurchaseWindow::save()
{
    if (m_saving)
        return;
    const QString reason = refusalReason();
    if (!reason.isEmpty()) {
        m_status->setStatus(reason);
        return;
    }
    // The date goes as a date: the text the edit shows follows the locale.
    auto *request = new CoffeePurchaseRequest(m_invoice->text(), m_vendor->currentText(),
                                              m_date->date(), m_lines);
    // Connected before the post, so the end of the request cannot be missed. With the window as
    // context, the call is dropped if the window is destroyed first.
    connect(request, &RequestInfo::requestFinished, this,
            [this, request] { saveFinished(request); });
    // The lines are locked before the request is posted, so none can change in between. A failed
    // post unlocks them again.
    setSaving(true);
    m_refusedWhileSaving.clear();
    m_status->clearStatus();
    if (!RequestPoster::post(request)) {
        setSaving(false);
        m_status->setStatus(tr("The invoice was not stored: there is no database connection."));
    }
}

void PurchaseWindow::setSaving(bool saving)
{
    // Set first, because both update calls below read it.
    m_saving = saving;
    for (QPushButton *button : {m_newCoffee, m_newFee})
        button->setEnabled(!saving);
    updateLineButtons();
    updateSaveState();
}

void PurchaseWindow::saveFinished(CoffeePurchaseRequest *request)
{
    // Unlocks before looking at the outcome, so the window is usable again on each path that
    // leaves it open.
    setSaving(false);
    if (request->succeeded() && m_refusedWhileSaving.isEmpty()) {
        close();
        return;
    }
    if (request->succeeded()) {
        // Stays open, so the lines that came too late are not lost unseen.
        m_lines->clear();
        // With the lines gone, this also turns Save off, so the stored invoice cannot be saved a
        // second time from here.
        updateSummary();
        m_status->setStatus(tr("The invoice was stored without %1, which came in while it was "
                               "stored: enter it on a new invoice.")
                                .arg(m_refusedWhileSaving.join(QStringLiteral(", "))));
        m_refusedWhileSaving.clear();
        return;
    }
    qDebug().noquote() << request->errorMessage();
    // An unknown outcome gets its own text, since saving again could store the invoice twice. The
    // lines stay in the window in both cases, ready for another try.
    QString text = request->outcomeUnknown()
                       ? tr("It is not known whether the invoice was stored: the database's answer "
                            "was lost (%1). Look for invoice \"%2\" in the invoices report before "
                            "saving it again.")
                             .arg(request->errorMessage(), m_invoice->text())
                       : tr("The invoice was not stored: %1").arg(request->errorMessage());
    // The refused lines are named again here, because setting this text replaces the message
    // acceptLine showed for them.
    if (!m_refusedWhileSaving.isEmpty())
        text += QLatin1Char(' ') + tr("Not taken while it was stored: %1.")
                                       .arg(m_refusedWhileSaving.join(QStringLiteral(", ")));
    m_refusedWhileSaving.clear();
    m_status->setStatus(text);
}
