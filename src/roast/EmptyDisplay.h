#pragma once

#include <QWidget>

// A blank stand-in shaped like an indicator panel: caption band, stretching
// body, caption band.
class EmptyDisplay : public QWidget
{
    Q_OBJECT

public:
    explicit EmptyDisplay(QWidget *parent = nullptr);
};
