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
