#pragma once

#include "WriteRequest.h"

#include <QString>

// Adds an active operator. A name that exists already is left as it is.
class NewOperatorRequest : public WriteRequest
{
    Q_OBJECT

public:
    explicit NewOperatorRequest(const QString &name);

private:
    bool isWritable() override { return !m_name.isEmpty(); }
    bool write(WriteTransaction &transaction) override;

    const QString m_name;
};
