#include "SeriesNames.h"

QString SeriesNames::claim(const QString &name, const QString &channelName)
{
    QString candidate = name;
    if (m_taken.contains(candidate) && !channelName.isEmpty() && channelName != name)
        candidate = tr("%1 %2").arg(channelName, name);
    const QString base = candidate;
    // Ends within size() + 1 numbers: each name taken blocks at most one.
    for (int number = 2; m_taken.contains(candidate); ++number)
        candidate = base.isEmpty() ? QString::number(number) : tr("%1 %2").arg(base, QString::number(number));
    m_taken.insert(candidate);
    return candidate;
}
