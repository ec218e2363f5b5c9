#pragma once

#include <QObject>

class QWidget;

// Base of every model the roasting window shows. One model may feed any
// number of displays; each display follows the model until it is destroyed.
class ComponentModel : public QObject
{
    Q_OBJECT

public:
    ComponentModel();

    // A new display without a parent, wired to this model; the caller owns it.
    virtual QWidget *createDisplay();
};
