#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

// Records the names of the signals that watched objects emit, in the order
// they are emitted, as "<prefix>.<signal>" (or just "<signal>" without a
// prefix). Several objects can be watched to check the order across them.
class SignalRecorder : public QObject
{
    Q_OBJECT

public:
    // Watches every signal that `object`'s class declares beyond QObject's.
    void watch(QObject *object, const QString &prefix = QString());

    QStringList names() const { return m_names; }
    void clear() { m_names.clear(); }

private Q_SLOTS:
    void record();

private:
    QStringList m_names;
    QHash<const QObject *, QString> m_prefixes;
};
