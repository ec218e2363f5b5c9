#pragma once

#include "WriteRequest.h"

#include <QString>

// Makes one item active (in current use) or inactive. Either is a no-op when
// the item already is so: changed() then reports false.
class ChangeItemActivationRequest : public WriteRequest
{
    Q_OBJECT

public:
    ChangeItemActivationRequest();

    void setItem(int id) { m_item = id; }
    void setActive(bool active) { m_active = active; }
    int item() const { return m_item; }
    bool active() const { return m_active; }
    // Whether the run changed the table; false for an item already active
    // (or inactive), say made so from another window.
    bool changed() const { return m_changed; }

private:
    bool write(WriteTransaction &transaction) override;

    int m_item = 0;
    bool m_active = false;
    bool m_changed = false;
};
