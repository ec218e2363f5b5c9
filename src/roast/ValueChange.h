#pragma once

// Stores `value` in `member` and tells whether that changed it: the guard of
// every setter that signals or repaints only on a change.
template <typename T>
bool assignChanged(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}
