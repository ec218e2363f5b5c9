#pragma once

#include "ElidingComboBox.h"

// The attached Phidget22 channels of one class, as the library wrapper
// reports them: a blank item, then one item per channel in the order the
// channels were first seen. Channels that attach later are added; none is
// ever removed or listed twice.
class Phidget22ChannelSelector : public ElidingComboBox
{
    Q_OBJECT

public:
    // Item data roles of a channel item.
    enum Role {
        ChannelKeyRole = Qt::UserRole,          // "serial:hub port:channel:class:subclass"
        SerialNumberRole = Qt::UserRole + 2,
        HubPortRole = Qt::UserRole + 3,
        ChannelRole = Qt::UserRole + 4,
        SubclassRole = Qt::UserRole + 6,
    };

    explicit Phidget22ChannelSelector(int channelClass, QWidget *parent = nullptr);

public Q_SLOTS:
    void updateList();

private:
    int m_channelClass = 0;
};
