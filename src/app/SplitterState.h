#pragma once

#include <QByteArray>
#include <QList>

class QSplitter;

// Reading the states QSplitter::saveState writes.
namespace SplitterState {

// The pane sizes held in a saved state; empty for bytes that are no state.
QList<int> sizes(const QByteArray &state);
// Restores a state saved for as many panes as the splitter has now. A state
// from another number of panes (a channel added to the machine since, say)
// would leave a new pane a sliver: it is not used, and the splitter keeps
// its sizes. Returns whether the state was used.
bool restore(QSplitter *splitter, const QByteArray &state);

} // namespace SplitterState
