#pragma once

class QSqlDatabase;

// One run of a report's query. It is made on the GUI thread when its request
// is posted, holding a copy of every input the query needs; the storage
// thread executes it and fills in its rows; back on the GUI thread the
// request takes the rows over. No member is shared with the request, so a
// request posted again while a run is pending never mixes the two.
class ReportRun
{
public:
    virtual ~ReportRun() = default;
    virtual void execute(QSqlDatabase &db) = 0;
};
