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

    friend bool operator==(const GraphScale &a, const GraphScale &b)
    {
        return a.duration == b.duration && a.durationInterval == b.durationInterval
            && a.valueMin == b.valueMin && a.valueMax == b.valueMax
            && a.valueInterval == b.valueInterval;
    }
    friend bool operator!=(const GraphScale &a, const GraphScale &b) { return !(a == b); }
};
