#pragma once

#include "SchemaStep.h"

#include <QList>
#include <QtGlobal>
#include <optional>

// The statements that create and upgrade the database schema, and which of
// them a database needs given the versions stored in its feature table.
class SchemaSteps
{
public:
    // The statement that creates the feature table when it is missing.
    static QString createFeatureTable();
    // The base schema steps, oldest first: createBaseSchema to
    // addChangeNotifications.
    static const QList<SchemaStep> &baseSteps();
    // The step that adds the sample tables (feature 'sample-roasting').
    static const SchemaStep &sampleRoasting();

    // Indexes the reports need on the tables that inherit from items and
    // transactions (indexes do not inherit). Idempotent; the schema check
    // creates the missing ones on every connection, without a feature
    // version, so older databases and older programs are unaffected.
    static QList<SchemaIndex> reportIndexes();

    // The steps to run, in order, for the stored versions of the
    // 'base-features' and 'sample-roasting' rows (nullopt: no row).
    static QList<SchemaStep> upgradePath(std::optional<qint64> baseVersion,
                                         std::optional<qint64> sampleVersion);
};
