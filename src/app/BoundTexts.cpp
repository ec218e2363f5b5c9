/*
 * Strips NUL characters from the QString values bound to a query and binds the shortened texts
 * back at their positions, alone or right before executing.
 */
#include "BoundTexts.h"

#include <QSqlQuery>
#include <QVariant>

void BoundTexts::dropNul(QSqlQuery &query)
{
    // A copy of the list, so rebinding below does not disturb the loop.
    const QVariantList values = query.boundValues();
    for (int position = 0; position < values.size(); ++position) {
        const QVariant &value = values.at(position);
        if (value.metaType().id() != QMetaType::QString)
            continue;
        QString text = value.toString();
        if (!text.contains(QChar::Null))
            continue;
        text.remove(QChar::Null);
        query.bindValue(position, text);
    }
}

bool BoundTexts::exec(QSqlQuery &query)
{
    dropNul(query);
    return query.exec();
}
