#pragma once

#include "RequestInfo.h"

#include <QString>

// Makes one item active (in current use) or inactive. Either is a no-op when
// the item already is so: changed() then reports false.
class ChangeItemActivationRequest : public RequestInfo
{
    Q_OBJECT

public:
    ChangeItemActivationRequest();

    void setItem(int id) { m_item = id; }
    void setActive(bool active) { m_active = active; }
    int item() const { return m_item; }
    bool active() const { return m_active; }
    bool succeeded() const { return m_succeeded; }
    // Whether the run changed the table; false for an item already active
    // (or inactive), say made so from another window.
    bool changed() const { return m_changed; }
    QString errorMessage() const { return m_errorMessage; }

    void run(QSqlDatabase &db) override;

private:
    int m_item = 0;
    bool m_active = false;
    bool m_succeeded = false;
    bool m_changed = false;
    QString m_errorMessage;
};
