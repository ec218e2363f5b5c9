#pragma once

#include <QWidget>
#include <QtGlobal>

// The child widget of a class with an object name; a test that looks for one
// that is not there stops at once instead of dereferencing null.
template <typename W>
W *namedChild(QWidget *parent, const char *name)
{
    auto *widget = parent->findChild<W *>(QLatin1String(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}
