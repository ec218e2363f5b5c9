#pragma once

#include "RequestInfo.h"

#include <QStringList>

// Lists the active operators, ordered by name so the first listed one is
// stable. Kept by the application for the whole run and sent again whenever
// the list is to be refreshed.
class OperatorListRequest : public RequestInfo
{
    Q_OBJECT

public:
    OperatorListRequest();

    // Read only after requestFinished arrived and before sending again;
    // receivers of namesListed get a copy of their own instead.
    QStringList names() const { return m_names; }

    void run(QSqlDatabase &db) override;

Q_SIGNALS:
    // Emitted on the storage thread after a successful listing, before the
    // request finishes; the list travels by value to queued receivers.
    void namesListed(QStringList names);

private:
    QStringList m_names;
};
