#pragma once

#include "WriteRequest.h"

#include <QString>

// Makes one item active (in current use) or inactive.
class ChangeItemActivationRequest : public WriteRequest
{
    Q_OBJECT

public:
    ChangeItemActivationRequest();

    void setItem(int id) { m_item = id; }
    void setActive(bool active) { m_active = active; }
    int item() const { return m_item; }
    bool active() const { return m_active; }

private:
    bool write(WriteTransaction &transaction) override;

    int m_item = 0;
    bool m_active = false;
};
