#pragma once

#include "RequestInfo.h"

#include <QString>

// Adds an active operator. A name that exists already is left as it is.
class NewOperatorRequest : public RequestInfo
{
    Q_OBJECT

public:
    explicit NewOperatorRequest(const QString &name);

    void run(QSqlDatabase &db) override;

private:
    const QString m_name;
};
