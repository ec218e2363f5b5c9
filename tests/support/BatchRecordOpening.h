#pragma once

class NewBatchWindow;
class RoastingWindow;

// Opens a batch record window the way the operator does, with Batch > New
// Batch of a roasting window.
class BatchRecordOpening
{
public:
    // The record window that the menu entry opened; null when it opened none.
    static NewBatchWindow *from(RoastingWindow *roasting);
};
