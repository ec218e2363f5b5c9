#pragma once

#include <QColor>
#include <QMap>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

// A machine configuration written into the (test) settings store, piece by
// piece, the way the configuration windows leave it.
class TestMachine
{
public:
    explicit TestMachine(const QString &name = QStringLiteral("Test roaster"));

    QString key() const { return m_key; }
    QString group() const;

    // Adds a device with the given driver name; returns its group.
    QString addDevice(const QString &driver);
    // Enables DI-145 input 1 to 4 with a channel name; returns its group.
    QString enableDI145Input(const QString &deviceGroup, int input, const QString &name);
    // Adds a control of the given type; returns its group.
    QString addControl(const QString &type, const QString &text, const QString &note);
    // Adds a range with a name; returns its group.
    QString addRange(const QString &name);
    void setReferenceColors(const QMap<QString, QColor> &colors);

    // Writes a value below the machine group, or below any group given whole.
    void set(const QString &keyName, const QVariant &value) const;
    static void set(const QString &group, const QString &keyName, const QVariant &value);
    // Several values of one group, by key name.
    static void set(const QString &group, std::initializer_list<std::pair<const char *, QVariant>> values);

private:
    QString m_key;
};
