#pragma once

#include <QByteArray>
#include <QList>

class QSplitter;

// The sizes a splitter was given (setSizes or restoreState) as it keeps
// them in its saved state; unlike QSplitter::sizes() they do not depend on
// whether, and how large, the splitter has been laid out.
QList<int> givenSplitterSizes(const QSplitter *splitter);
QList<int> splitterSizesInState(const QByteArray &state);
