#pragma once

#include <QString>
#include <QStringList>

// One upgrade step of the database schema: its name and the statements it
// runs, in order, each on its own.
struct SchemaStep
{
    QString name;
    QStringList statements;
};

// An index the schema check keeps in place on every connection.
struct SchemaIndex
{
    QString name;
    QString statement;
};
