/*
 * Fills a RequestResult from a QSqlError and answers questions about it; setCommitUnknown() builds
 * on setDatabaseError() and leaves a marker in errorCode that outcomeUnknown() looks for.
 */
#include "RequestResult.h"

#include <QDebug>
#include <QSqlError>

void RequestResult::setDatabaseError(const QSqlError &error)
{
    switch (error.type()) {
    case QSqlError::NoError:
        break;
    case QSqlError::ConnectionError:
        errorType = ConnectionError;
        break;
    case QSqlError::StatementError:
        errorType = StatementError;
        break;
    case QSqlError::TransactionError:
        errorType = TransactionError;
        break;
    default:
        errorType = OtherError;
        break;
    }
    errorCode = error.nativeErrorCode();
    errorText = error.text();
    qDebug() << error.nativeErrorCode();
    qDebug() << error.databaseText();
    qDebug() << error.driverText();
    qDebug() << error.text();
    qDebug() << int(error.type());
}

namespace {
const char *const CommitUnknownCode = "QUIREL_COMMIT_UNKNOWN";
}

bool RequestResult::outcomeUnknown() const
{
    return errorCode == QLatin1String(CommitUnknownCode);
}

void RequestResult::setCommitUnknown(const QSqlError &error)
{
    // Must come first: the two assignments below replace the type and the server's code it stores,
    // while errorText keeps the driver's message.
    setDatabaseError(error);
    errorType = TransactionError;
    errorCode = QString::fromLatin1(CommitUnknownCode);
    errorDetail = QStringLiteral("The answer to the commit was lost; its outcome is not known.");
}

QVariant RequestResult::value(int table, int row, int column) const
{
    // Only the table index is checked here; ResultTable::value() checks the row and the column.
    if (table < 0 || table >= tables.size())
        return QVariant();
    return tables.at(table).value(row, column);
}
