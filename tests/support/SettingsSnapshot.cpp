/*
 * Turns stored settings into a sorted map of text, so that a test can compare the store before and
 * after an action.
 */
#include "SettingsSnapshot.h"

#include <QColor>
#include <QSettings>

QMap<QString, QString> SettingsSnapshot::of(const QString &group)
{
    QSettings settings;
    if (!group.isEmpty())
        settings.beginGroup(group);
    QMap<QString, QString> contents;
    // allKeys() also descends into subgroups and gives names relative to the open group.
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys)
        contents.insert(key, text(settings.value(key)));
    return contents;
}

QString SettingsSnapshot::text(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QColor) {
        const QColor color = value.value<QColor>();
        // HexArgb keeps the alpha value, so colours that differ only in opacity stay distinct.
        return color.isValid() ? color.name(QColor::HexArgb) : QStringLiteral("invalid");
    }
    if (!value.isValid())
        return QStringLiteral("(empty)");
    return value.toString();
}
