/*
 * Stacks two labels around an empty widget that alone has a stretch factor and so takes the spare
 * height.
 */
#include "EmptyDisplay.h"

#include "AuxLabel.h"

#include <QVBoxLayout>

EmptyDisplay::EmptyDisplay(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AuxLabel, 0);
    layout->addWidget(new QWidget, 1);
    layout->addWidget(new AuxLabel, 0);
    setLayout(layout);
}
