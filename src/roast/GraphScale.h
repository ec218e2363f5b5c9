#pragma once

// The axes of a graph: the visible time span with its tick spacing (seconds)
// and the value range with its tick spacing.
struct GraphScale
{
    int duration = 1200;
    int durationInterval = 120;
    int valueMin = 0;
    int valueMax = 500;
    int valueInterval = 100;
};
