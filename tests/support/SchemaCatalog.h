#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QStringList>

// What the schema "public" of a database holds, one sorted line per object:
// relations with their columns, inheritance, keys and indexes, composite
// types, functions, aggregates and triggers. Two databases with the same
// lines have the same schema.
class SchemaCatalog
{
public:
    static QStringList describe(QSqlDatabase db);
    // The bodies of the functions and views, by "function name(arguments)"
    // and "view name".
    static QMap<QString, QString> definitions(QSqlDatabase db);
};
