/*
 * Reads the PostgreSQL system catalogs and turns the schema "public" into text that two databases
 * can be compared by. describe() gives one line per object, and definitions() gives the source
 * text of functions and views, which those lines leave out. Both pass their query table and a row
 * handler to forEachRow(), which does the database work and error handling.
 */
#include "SchemaCatalog.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Each query yields one text column: the line of one object.
const char *const CatalogQueries[] = {
    "SELECT CASE c.relkind WHEN 'r' THEN 'table ' WHEN 'v' THEN 'view ' "
    "WHEN 'S' THEN 'sequence ' WHEN 'c' THEN 'type ' ELSE 'relation ' END || c.relname "
    "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
    "WHERE n.nspname = 'public' AND c.relkind <> 'i'",

    "SELECT 'column ' || c.relname || ' ' || a.attnum || ' ' || a.attname || ' ' "
    "|| format_type(a.atttypid, a.atttypmod) "
    "|| CASE WHEN a.attnotnull THEN ' NOT NULL' ELSE '' END "
    "|| coalesce(' DEFAULT ' || pg_get_expr(d.adbin, d.adrelid), '') "
    "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
    "JOIN pg_namespace n ON n.oid = c.relnamespace "
    "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
    "WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'c') "
    "AND a.attnum > 0 AND NOT a.attisdropped",

    "SELECT 'inherits ' || c.relname || ' ' || p.relname FROM pg_inherits i "
    "JOIN pg_class c ON c.oid = i.inhrelid JOIN pg_class p ON p.oid = i.inhparent "
    "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public'",

    "SELECT 'constraint ' || c.relname || ' ' || k.conname || ' ' || pg_get_constraintdef(k.oid) "
    "FROM pg_constraint k JOIN pg_class c ON c.oid = k.conrelid "
    "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public'",

    "SELECT 'index ' || pg_get_indexdef(i.indexrelid) FROM pg_index i "
    "JOIN pg_class c ON c.oid = i.indrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
    "WHERE n.nspname = 'public'",

    "SELECT CASE p.prokind WHEN 'a' THEN 'aggregate ' ELSE 'function ' END || p.proname || '(' "
    "|| pg_get_function_identity_arguments(p.oid) || ') returns ' "
    "|| pg_get_function_result(p.oid) || ' ' || l.lanname "
    "|| CASE p.provolatile WHEN 'i' THEN ' immutable' WHEN 's' THEN ' stable' ELSE ' volatile' END "
    "|| CASE WHEN p.proisstrict THEN ' strict' ELSE '' END "
    "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
    "JOIN pg_language l ON l.oid = p.prolang WHERE n.nspname = 'public'",

    "SELECT 'trigger ' || pg_get_triggerdef(t.oid) FROM pg_trigger t "
    "JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
    "WHERE n.nspname = 'public' AND NOT t.tgisinternal",
};

// Each query yields two text columns: an object's name and its body.
const char *const DefinitionQueries[] = {
    "SELECT 'function ' || p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')', "
    "p.prosrc FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
    "WHERE n.nspname = 'public' AND p.prokind = 'f'",

    "SELECT 'view ' || c.relname, pg_get_viewdef(c.oid) FROM pg_class c "
    "JOIN pg_namespace n ON n.oid = c.relnamespace "
    "WHERE n.nspname = 'public' AND c.relkind = 'v'",
};

// Calls onRow for every row of every query, in order.
template<typename RowHandler, size_t Count>
void forEachRow(QSqlDatabase db, const char *const (&queries)[Count], RowHandler onRow)
{
    // One query object serves all statements, and each exec() drops the previous result, so a
    // handler must copy what it wants to keep.
    QSqlQuery query(db);
    for (const char *statement : queries) {
        if (!query.exec(QLatin1String(statement))) {
            // A failed query is logged and the others still run, so the result then lacks that
            // query's objects.
            qWarning() << "Catalog query failed:" << query.lastError().text();
            continue;
        }
        while (query.next())
            onRow(query);
    }
}

} // namespace

// A column line carries the column's number, so order counts as part of the schema. PostgreSQL
// does not reuse the number of a dropped column: a table with columns 1, 2 and 3 that loses the
// second lists 1 and 3, and so differs from one created with two columns.
QStringList SchemaCatalog::describe(QSqlDatabase db)
{
    QStringList lines;
    forEachRow(db, CatalogQueries, [&lines](const QSqlQuery &row) {
        lines << row.value(0).toString();
    });
    // The queries have no ORDER BY, so the server may return rows in any order; sorting here makes
    // the lists comparable. The order is textual, which puts column 10 of a table before column 2.
    lines.sort();
    return lines;
}

// The argument list in a function's key keeps overloads apart, and the "function " or "view " in
// front keeps the two kinds from colliding. Aggregates appear only in describe().
QMap<QString, QString> SchemaCatalog::definitions(QSqlDatabase db)
{
    QMap<QString, QString> bodies;
    forEachRow(db, DefinitionQueries, [&bodies](const QSqlQuery &row) {
        bodies.insert(row.value(0).toString(), row.value(1).toString());
    });
    return bodies;
}
