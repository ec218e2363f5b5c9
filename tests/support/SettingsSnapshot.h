#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

// The keys of one settings group (or of the whole store) with their values as
// comparable text: colours by their #aarrggbb name ("invalid" for none), all
// else as the store gives it back as text.
class SettingsSnapshot
{
public:
    static QMap<QString, QString> of(const QString &group = QString());
    static QString text(const QVariant &value);
};
