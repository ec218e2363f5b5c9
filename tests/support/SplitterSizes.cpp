/*
 * Decodes the start of the byte array from QSplitter::saveState(), where two 32-bit integers stand
 * before the size list.
 */
#include "SplitterSizes.h"

#include <QDataStream>
#include <QSplitter>

QList<int> givenSplitterSizes(const QSplitter *splitter)
{
    return splitterSizesInState(splitter->saveState());
}

QList<int> splitterSizesInState(const QByteArray &state)
{
    QDataStream stream(state);
    qint32 marker = 0;
    qint32 version = 0;
    QList<int> sizes;
    stream >> marker >> version >> sizes;
    return sizes;
}
