/*
 * Sends the typed name to the storage as a NewOperatorRequest. When the request finishes, the
 * field is cleared, the application's operator list is refreshed and the request is freed.
 */
#include "OperatorsConfigWindow.h"

#include "Application.h"
#include "NewOperatorRequest.h"
#include "StorageInterface.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

OperatorsConfigWindow::OperatorsConfigWindow() : QuirelWindow(QStringLiteral("OperatorsConfigWindow"))
{
    setWindowTitle(tr("Configure Operators - Quirel"));
    auto *central = new QWidget;
    auto *layout = new QHBoxLayout(central);
    m_nameEdit = new QLineEdit;
    m_nameEdit->setObjectName(QStringLiteral("operatorName"));
    layout->addWidget(m_nameEdit, 1);
    auto *addButton = new QPushButton(tr("New Operator"));
    addButton->setObjectName(QStringLiteral("newOperator"));
    layout->addWidget(addButton);
    setCentralWidget(central);
    connect(addButton, &QPushButton::clicked, this, &OperatorsConfigWindow::addOperator);
}

void OperatorsConfigWindow::addOperator()
{
    auto *request = new NewOperatorRequest(m_nameEdit->text());
    // The window may close while the request is in flight: the connection then ends with its
    // context object, and the request, knowing its owner, frees itself.
    request->setOwner(this);
    connect(request, &RequestInfo::requestFinished, this, [this, request] {
        m_nameEdit->clear();
        Application::instance()->refreshUserList();
        request->deleteLater();
    });
    Application::instance()->storage()->sendRequest(request);
}
