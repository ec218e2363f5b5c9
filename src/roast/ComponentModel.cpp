/*
 * Provides a fallback display: a logged message and an empty, parentless widget.
 */
#include "ComponentModel.h"

#include <QDebug>
#include <QWidget>

ComponentModel::ComponentModel() = default;

QWidget *ComponentModel::createDisplay()
{
    qDebug("This should never be called");
    return new QWidget;
}
