/*
 * Takes the sizes from the splitter's saved state through SplitterState, not from its layout.
 */
#include "SplitterSizes.h"

#include "SplitterState.h"

#include <QSplitter>

QList<int> givenSplitterSizes(const QSplitter *splitter)
{
    return splitterSizesInState(splitter->saveState());
}

QList<int> splitterSizesInState(const QByteArray &state)
{
    return SplitterState::sizes(state);
}
