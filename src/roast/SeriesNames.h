#pragma once

#include <QCoreApplication>
#include <QSet>
#include <QString>

// Hands out the names of one machine's logged series so that no two agree:
// a roast log is read back series by name, and two series of one name would
// be read into one. A name already taken gets its channel's name in front
// ("Air Rate"), and a number after it when even that is taken.
class SeriesNames
{
    Q_DECLARE_TR_FUNCTIONS(SeriesNames)

public:
    // channelName: what a taken name gets in front; empty for none.
    QString claim(const QString &name, const QString &channelName);

private:
    QSet<QString> m_taken;
};
