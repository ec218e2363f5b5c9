/*
 * Connects signals to one slot by their meta-object index, so no signal needs to be known at
 * compile time; record() asks Qt which one called it.
 */
#include "SignalRecorder.h"

#include <QMetaMethod>

void SignalRecorder::watch(QObject *object, const QString &prefix)
{
    m_prefixes.insert(object, prefix);
    const QMetaObject *meta = object->metaObject();
    const int recordIndex = metaObject()->indexOfSlot("record()");
    // Starting past QObject's own methods leaves out signals such as destroyed(), but keeps those
    // of classes in between.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Signal)
            QMetaObject::connect(object, i, this, recordIndex);
    }
}

void SignalRecorder::record()
{
    const QObject *source = sender();
    const QString name = QString::fromLatin1(source->metaObject()->method(senderSignalIndex()).name());
    const QString prefix = m_prefixes.value(source);
    m_names.append(prefix.isEmpty() ? name : prefix + QLatin1Char('.') + name);
}
