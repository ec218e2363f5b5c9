/*
 * Stores a purchase invoice and its lines through one WriteTransaction. The constructor copies the
 * model's lines and the operator's name, isWritable checks those copies, and write inserts the
 * invoice and then the lines in order. The invoice comes first because its generated id goes into
 * the row of each line. One QSqlQuery is prepared anew for each statement, so a generated id is
 * copied out by insertedId before the next prepare. The first step that returns false ends the
 * work.
 */
#include "CoffeePurchaseRequest.h"

#include "Application.h"
#include "WriteTransaction.h"

#include <QAbstractItemModel>
#include <QSqlQuery>
#include <QVariant>

namespace {
const char *const InvoiceStatement =
    "INSERT INTO invoices (id, invoice, vendor, time) VALUES (default, :invoice, :vendor, :date) "
    "RETURNING id";
// A fee has no item, so item_id is NULL, and record_type tells the row from a purchase line.
const char *const FeeStatement =
    "INSERT INTO invoice_items (invoice_id, record_type, item_id, description, cost) "
    "VALUES (:id, 'FEE', NULL, :description, :cost)";
// Differs from CoffeeStatement in its table and in the decaf_method column. Both enter the item
// with quantity 0; the weight bought goes into the purchase row.
const char *const DecafStatement =
    "INSERT INTO decaf_coffees (id, name, reference, unit, quantity, category, origin, region, "
    "producer, grade, milling, drying, decaf_method) VALUES (default, :name, :reference, 'lb', 0, "
    "'Coffee: Unroasted', :origin, :region, :producer, :grade, :milling, :drying, :decafMethod) "
    "RETURNING id";
const char *const CoffeeStatement =
    "INSERT INTO coffees (id, name, reference, unit, quantity, category, origin, region, "
    "producer, grade, milling, drying) VALUES (default, :name, :reference, 'lb', 0, "
    "'Coffee: Unroasted', :origin, :region, :producer, :grade, :milling, :drying) RETURNING id";
// The cost here is that of one unit, while the invoice line written by PurchaseLineStatement holds
// the total.
const char *const PurchaseStatement =
    "INSERT INTO purchase (time, item, quantity, cost, vendor, person) "
    "VALUES(:time, :item, :quantity, :cost, :vendor, :user)";
const char *const BagSizeStatement =
    "INSERT INTO lb_bag_conversion (item, conversion) VALUES(:item, :conversion)";
const char *const CertificationStatement =
    "INSERT INTO certifications (item, certification) VALUES (:item, :certification)";
const char *const PurchaseLineStatement =
    "INSERT INTO invoice_items (invoice_id, record_type, item_id, description, cost) "
    "VALUES(:id, 'PURCHASE', :item, :description, :cost)";

// An empty attribute is stored as NULL.
QVariant textOrNull(const QString &text)
{
    // The null variant still carries the string type, so the placeholder is bound as a NULL text.
    // Null and empty strings both end up here.
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// The driver binds a null text as NULL; an empty entry is an empty text.
QString text(const QString &entered)
{
    return entered.isNull() ? QStringLiteral("") : entered;
}
} // namespace

CoffeePurchaseRequest::CoffeePurchaseRequest(const QString &invoice, const QString &vendor,
                                             const QDate &date, const QAbstractItemModel *lines)
    : m_invoice(invoice), m_vendor(vendor), m_date(date)
{
    // Done before the loop below unpacks the model's variants as InvoiceItem. A row whose variant
    // holds no such item becomes a default-constructed line.
    InvoiceItem::registerMetaType();
    if (lines) {
        for (int row = 0; row < lines->rowCount(); ++row)
            m_lines.append(lines->index(row, 0).data(InvoiceItem::ItemRole).value<InvoiceItem>());
    }
    // Without an Application the name stays null, and storeCoffee then binds NULL for the person.
    if (Application *application = Application::instance())
        m_operator = application->userName();
}

// Looks only at the values copied by the constructor, so it needs no connection. It stops at the
// first problem, and the message names that line.
bool CoffeePurchaseRequest::isWritable()
{
    if (!m_date.isValid()) {
        fail(tr("The purchase date is not a valid date"));
        return false;
    }
    for (const InvoiceItem &line : std::as_const(m_lines)) {
        if (!line.hasFiniteNumbers()) {
            fail(tr("The line \"%1\" holds a number that is not finite").arg(line.name));
            return false;
        }
    }
    return true;
}

bool CoffeePurchaseRequest::write(WriteTransaction &transaction)
{
    QSqlQuery query(transaction.database());
    int invoiceId = 0;
    bool stored = storeInvoice(transaction, query, invoiceId);
    // The stored flag in the loop condition stops at the first failed line and, after a failed
    // invoice, keeps the loop from using an id that was not set. An invoice without lines is
    // stored alone.
    for (int i = 0; stored && i < m_lines.size(); ++i) {
        const InvoiceItem &line = m_lines.at(i);
        stored = line.isCoffee() ? storeCoffee(transaction, query, invoiceId, line)
                                 : storeFee(transaction, query, invoiceId, line);
    }
    return stored;
}

// Runs a prepared INSERT that ends in RETURNING id and reads the id from its first column. An
// insert that succeeds but gives no row counts as a failure, reported with missingText. id is
// assigned only on success, so callers must check the result before using it.
bool CoffeePurchaseRequest::insertedId(WriteTransaction &transaction, QSqlQuery &query,
                                       const QString &missingText, int &id)
{
    if (!transaction.exec(query))
        return false;
    if (!query.next()) {
        fail(missingText);
        return false;
    }
    id = query.value(0).toInt();
    return true;
}

bool CoffeePurchaseRequest::storeInvoice(WriteTransaction &transaction, QSqlQuery &query, int &invoiceId)
{
    query.prepare(QString::fromLatin1(InvoiceStatement));
    query.bindValue(QStringLiteral(":invoice"), text(m_invoice));
    query.bindValue(QStringLiteral(":vendor"), text(m_vendor));
    query.bindValue(QStringLiteral(":date"), m_date);
    return insertedId(transaction, query, QStringLiteral("No invoice ID returned from insert"), invoiceId);
}

bool CoffeePurchaseRequest::storeFee(WriteTransaction &transaction, QSqlQuery &query, int invoiceId,
                                     const InvoiceItem &line)
{
    query.prepare(QString::fromLatin1(FeeStatement));
    query.bindValue(QStringLiteral(":id"), invoiceId);
    query.bindValue(QStringLiteral(":description"), text(line.name));
    query.bindValue(QStringLiteral(":cost"), InvoiceItem::storedText(line.totalCost));
    return transaction.exec(query);
}

// Inserts the item first, because the purchase, bag size, certification and invoice rows all refer
// to its new id. Any false return leaves the rows written so far to be undone with the
// transaction.
bool CoffeePurchaseRequest::storeCoffee(WriteTransaction &transaction, QSqlQuery &query, int invoiceId,
                                        const InvoiceItem &line)
{
    query.prepare(QString::fromLatin1(line.decaf ? DecafStatement : CoffeeStatement));
    // Name, origin and decaf method go through text and keep an empty entry as an empty string;
    // the other attributes go through textOrNull and become NULL.
    query.bindValue(QStringLiteral(":name"), text(line.name));
    query.bindValue(QStringLiteral(":reference"), textOrNull(line.reference));
    query.bindValue(QStringLiteral(":origin"), text(line.origin));
    query.bindValue(QStringLiteral(":region"), textOrNull(line.region));
    query.bindValue(QStringLiteral(":producer"), textOrNull(line.producer));
    query.bindValue(QStringLiteral(":grade"), textOrNull(line.grade));
    query.bindValue(QStringLiteral(":milling"), textOrNull(line.milling));
    query.bindValue(QStringLiteral(":drying"), textOrNull(line.drying));
    // Only DecafStatement has this placeholder, so the condition must stay the same as the one
    // that chose the statement.
    if (line.decaf)
        query.bindValue(QStringLiteral(":decafMethod"), text(line.decafMethod));
    int itemId = 0;
    if (!insertedId(transaction, query, QStringLiteral("No item ID returned from insert"), itemId))
        return false;

    // Preparing the query again discards the row that held the new id, which is why itemId was
    // read first.
    query.prepare(QString::fromLatin1(PurchaseStatement));
    query.bindValue(QStringLiteral(":time"), m_date);
    query.bindValue(QStringLiteral(":item"), itemId);
    query.bindValue(QStringLiteral(":quantity"), InvoiceItem::storedText(line.weight));
    query.bindValue(QStringLiteral(":cost"), line.unitCost);
    query.bindValue(QStringLiteral(":vendor"), text(m_vendor));
    // Without an operator the schema records the session user.
    query.bindValue(QStringLiteral(":user"), textOrNull(m_operator));
    if (!transaction.exec(query))
        return false;

    query.prepare(QString::fromLatin1(BagSizeStatement));
    query.bindValue(QStringLiteral(":item"), itemId);
    // The conversion is the weight of one bag: 1500 lb in 10 bags is stored as 150.
    query.bindValue(QStringLiteral(":conversion"), InvoiceItem::storedText(line.weight / line.bags));
    if (!transaction.exec(query))
        return false;

    // A coffee without certifications adds no row here and goes straight on to its invoice line.
    for (const QString &certification : line.certifications) {
        query.prepare(QString::fromLatin1(CertificationStatement));
        query.bindValue(QStringLiteral(":item"), itemId);
        query.bindValue(QStringLiteral(":certification"), text(certification));
        if (!transaction.exec(query))
            return false;
    }

    query.prepare(QString::fromLatin1(PurchaseLineStatement));
    query.bindValue(QStringLiteral(":id"), invoiceId);
    query.bindValue(QStringLiteral(":item"), itemId);
    query.bindValue(QStringLiteral(":description"), text(line.name));
    query.bindValue(QStringLiteral(":cost"), InvoiceItem::storedText(line.totalCost));
    return transaction.exec(query);
}
