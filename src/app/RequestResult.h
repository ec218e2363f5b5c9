#pragma once

#include "ResultTable.h"

#include <QList>
#include <QMetaType>
#include <QString>

class QSqlError;

// The outcome of a request, copied by value through queued signals.
// errorType 0 is success; 1 to 3 are the driver's connection, statement and
// transaction errors, 4 a wrong argument count and 5 any other failure.
class RequestResult
{
public:
    enum ErrorType {
        NoError = 0,
        ConnectionError = 1,
        StatementError = 2,
        TransactionError = 3,
        ArgumentCountError = 4,
        OtherError = 5,
    };

    bool succeeded() const { return errorType == NoError; }
    // A write whose commit went out but whose answer was lost, and whose
    // outcome the server could not be asked for: it may be stored.
    bool outcomeUnknown() const;
    void setCommitUnknown(const QSqlError &error);

    // Takes over a database error (a "no error" leaves errorType alone) and
    // writes its parts to the debug log.
    void setDatabaseError(const QSqlError &error);

    // An invalid QVariant for any index outside the tables, rows or columns.
    QVariant value(int table, int row, int column) const;

    int errorType = NoError;
    QString errorCode;
    QString errorText;
    QString errorDetail;
    QList<ResultTable> tables;
};

Q_DECLARE_METATYPE(RequestResult)
