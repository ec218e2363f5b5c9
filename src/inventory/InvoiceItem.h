#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// One line of a purchase invoice: a green coffee arriving, or a fee. A plain
// value, copied through signals and kept in item models under ItemRole.
class InvoiceItem
{
public:
    enum Type { CoffeeLine = 0, FeeLine = 1 };
    static constexpr int ItemRole = Qt::UserRole + 1;

    // Registers the type as "InvoiceItem"; safe to call more than once.
    static void registerMetaType();

    bool isCoffee() const { return type == CoffeeLine; }
    // Whether every number of the line, and the pounds per bag a coffee line
    // stores, is finite: nothing else may reach the database.
    bool hasFiniteNumbers() const;
    // The text a weight, bag size or cost of a line is stored as: fixed
    // notation with 12 decimals, without trailing zeros.
    static QString storedText(double value);

    int type = CoffeeLine;
    QString name;
    double weight = 0.0;   // pounds
    double unitCost = 0.0; // per pound
    double totalCost = 0.0;
    double bags = 0.0;
    QString origin;
    bool decaf = false;
    QString decafMethod;
    QString reference;
    QString region;
    QString producer;
    QString grade;
    QString milling;
    QString drying;
    QStringList certifications;
};

Q_DECLARE_METATYPE(InvoiceItem)
