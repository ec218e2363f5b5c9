/*
 * Reads the pane sizes from the head of a saved splitter state, so that restore can compare their
 * number with the splitter's panes first.
 */
#include "SplitterState.h"

#include <QDataStream>
#include <QSplitter>

namespace {
// The marker QSplitter writes at the start of its state.
constexpr qint32 SplitterMarker = 0xff;
} // namespace

QList<int> SplitterState::sizes(const QByteArray &state)
{
    QDataStream stream(state);
    qint32 marker = 0;
    qint32 version = 0;
    QList<int> sizes;
    // The version is read only to reach the sizes behind it.
    stream >> marker >> version >> sizes;
    if (stream.status() != QDataStream::Ok || marker != SplitterMarker)
        return {};
    return sizes;
}

bool SplitterState::restore(QSplitter *splitter, const QByteArray &state)
{
    if (sizes(state).size() != splitter->count())
        return false;
    return splitter->restoreState(state);
}
