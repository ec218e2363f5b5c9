#pragma once

// The kinds of request the storage thread serves. Any other value is answered
// with an "invalid request" result.
enum RequestType : int {
    Request_None = 0,
    Request_ConnectionTest = 1,
    Request_CustomQuery = 2,
    Request_NewBatchLists = 3,
    Request_SaveBatch = 4,
    Request_LoadFile = 5,
    Request_ProductionSummary = 6,
    Request_Run = 7,
};
