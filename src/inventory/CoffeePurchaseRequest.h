#pragma once

#include "InvoiceItem.h"
#include "RequestInfo.h"

#include <QDate>
#include <QList>
#include <QString>

class QAbstractItemModel;
class QSqlQuery;

// Stores one purchase invoice with all its lines in one transaction: the
// invoice, then per line its fee row, or the new green coffee with its
// purchase, bag size, certifications and invoice row. Either all of it is
// stored or nothing.
//
// Built on the GUI thread, which copies the lines and the operator's name;
// run() touches only this object and the connection. The outcome is read
// from succeeded() and errorMessage() once requestFinished arrived.
class CoffeePurchaseRequest : public RequestInfo
{
    Q_OBJECT

public:
    // Takes the InvoiceItem of every row of column 0 of the model, in row
    // order, and keeps no reference to the model.
    CoffeePurchaseRequest(const QString &invoice, const QString &vendor, const QDate &date,
                          const QAbstractItemModel *lines);

    void run(QSqlDatabase &db) override;

    bool succeeded() const { return m_succeeded; }
    QString errorMessage() const { return m_errorMessage; }

    QList<InvoiceItem> lines() const { return m_lines; }
    QString operatorName() const { return m_operator; }

private:
    // Each returns false after setting the error text; the caller rolls back.
    bool storeInvoice(QSqlQuery &query, int &invoiceId);
    bool storeFee(QSqlQuery &query, int invoiceId, const InvoiceItem &line);
    bool storeCoffee(QSqlQuery &query, int invoiceId, const InvoiceItem &line);
    bool execute(QSqlQuery &query);
    bool insertedId(QSqlQuery &query, const QString &missingText, int &id);

    bool m_succeeded = false;
    QString m_errorMessage;
    const QString m_invoice;
    const QString m_vendor;
    // Bound as a date: the text a date edit shows depends on the locale.
    const QDate m_date;
    QList<InvoiceItem> m_lines;
    QString m_operator;
};
