/*
 * Asks for a certification's name and hands it on through itemAccepted; while the name is empty,
 * OK stays disabled and accept does nothing.
 */
#include "CertificationEditor.h"

#include "DialogButtons.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CertificationEditor::CertificationEditor(const QString &name) : QDialog(nullptr)
{
    setWindowTitle(tr("Item Certification - Quirel"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(name);
    m_name->setObjectName(QStringLiteral("certificationName"));
    form->addRow(tr("Name:"), m_name);
    layout->addLayout(form);
    m_ok = DialogButtons::addOkCancel(this, layout);

    // While typing: a disabled OK could not be clicked to finish editing.
    connect(m_name, &QLineEdit::textChanged, this, &CertificationEditor::checkValidity);
    // The initial text was set before the connection, so the button needs this first check.
    checkValidity();
}

void CertificationEditor::accept()
{
    if (m_name->text().isEmpty())
        return;
    QDialog::accept();
    // Emitted after QDialog::accept, so receivers run with the dialog already hidden.
    Q_EMIT itemAccepted(m_name->text());
}

void CertificationEditor::checkValidity()
{
    m_ok->setEnabled(!m_name->text().isEmpty());
}
