#pragma once

#include "RequestInfo.h"

// The schema check that the storage thread runs after every connect: creates
// the feature table when it is missing, reads the stored schema versions and
// runs the upgrade steps they call for. A current database is left alone.
class CheckDatabase : public RequestInfo
{
    Q_OBJECT

public:
    CheckDatabase();

    void run(QSqlDatabase &db) override;
};
