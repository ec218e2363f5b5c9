/*
 * Edits a private copy of one invoice line, its name and total cost, and hands the changed copy
 * back through itemAccepted. checkValidity enables OK by the isComplete test, and accept repeats
 * that test, so a line without a name or with an invalid cost is not emitted.
 */
#include "PurchaseFeeItemDialog.h"

#include "DialogButtons.h"
#include "NumberTexts.h"
#include "NumericEdit.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PurchaseFeeItemDialog::PurchaseFeeItemDialog(const InvoiceItem &line) : QDialog(nullptr), m_line(line)
{
    InvoiceItem::registerMetaType();
    setWindowTitle(tr("Purchase Fee Item - Quirel"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(m_line.name);
    m_name->setObjectName(QStringLiteral("name"));
    m_cost = new NumericEdit;
    m_cost->setObjectName(QStringLiteral("cost"));
    m_cost->setText(NumberTexts::shortest(m_line.totalCost));
    form->addRow(tr("Name:"), m_name);
    form->addRow(tr("Cost:"), m_cost);
    layout->addLayout(form);
    m_ok = DialogButtons::addOkCancel(this, layout);

    connect(m_name, &QLineEdit::editingFinished, this, &PurchaseFeeItemDialog::checkValidity);
    connect(m_name, &QLineEdit::textChanged, this, &PurchaseFeeItemDialog::checkValidity);
    connect(m_cost, &NumericEdit::editingFinished, this, &PurchaseFeeItemDialog::checkValidity);
    checkValidity();
}

// A cost that is not a number ("nan", "inf", a typo) would be stored as 0.
bool PurchaseFeeItemDialog::isComplete() const
{
    return !m_name->text().isEmpty() && m_cost->isValid();
}

void PurchaseFeeItemDialog::checkValidity()
{
    m_ok->setEnabled(isComplete());
}

void PurchaseFeeItemDialog::accept()
{
    // Typing in the cost field does not update OK until editingFinished, so the test is made again
    // here.
    if (!isComplete()) {
        checkValidity();
        return;
    }
    m_line.name = m_name->text();
    // The shortest text reads back exactly: an untouched cost stays as it was.
    m_line.totalCost = m_cost->value();
    // Receivers of itemAccepted find the dialog closed already. Fields not shown in it, such as
    // the type, go out as they came in.
    QDialog::accept();
    Q_EMIT itemAccepted(m_line);
}
