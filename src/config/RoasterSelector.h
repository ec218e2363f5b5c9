#pragma once

#include "ElidingComboBox.h"

// The combo box of configured machines: item text is the machine's name,
// Qt::UserRole its key; a long name is elided. Every selector reloads itself
// whenever the application announces that the machine list changed.
class RoasterSelector : public ElidingComboBox
{
    Q_OBJECT

public:
    RoasterSelector();

Q_SIGNALS:
    void hasItems(bool populated);

public Q_SLOTS:
    // Brings the items in step with the stored list and selects row index.
    void loadFromSettings(int index = 0);
};
