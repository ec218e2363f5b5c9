#pragma once

#include "InvoiceItem.h"
#include "WriteRequest.h"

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
// from outcome() and errorMessage() once requestFinished arrived.
class CoffeePurchaseRequest : public WriteRequest
{
    Q_OBJECT

public:
    // Takes the InvoiceItem of every row of column 0 of the model, in row
    // order, and keeps no reference to the model.
    CoffeePurchaseRequest(const QString &invoice, const QString &vendor, const QDate &date,
                          const QAbstractItemModel *lines);

    QList<InvoiceItem> lines() const { return m_lines; }
    QString operatorName() const { return m_operator; }

private:
    bool isWritable() override;
    bool write(WriteTransaction &transaction) override;
    // Each returns false after a failure; the transaction is rolled back.
    bool storeInvoice(WriteTransaction &transaction, QSqlQuery &query, int &invoiceId);
    bool storeFee(WriteTransaction &transaction, QSqlQuery &query, int invoiceId, const InvoiceItem &line);
    bool storeCoffee(WriteTransaction &transaction, QSqlQuery &query, int invoiceId,
                     const InvoiceItem &line);
    bool insertedId(WriteTransaction &transaction, QSqlQuery &query, const QString &missingText, int &id);

    const QString m_invoice;
    const QString m_vendor;
    // Bound as a date: the text a date edit shows depends on the locale.
    const QDate m_date;
    QList<InvoiceItem> m_lines;
    QString m_operator;
};
