#pragma once

#include <QScrollArea>

// A configuration page: its editors in a scroll area that asks for the room to
// show them all, so the configuration window opens with every page whole. A
// plain scroll area asks for no more than a few hundred pixels; a window made
// smaller than the page still scrolls.
class ConfigScrollPage : public QScrollArea
{
    Q_OBJECT

public:
    ConfigScrollPage();

    QSize sizeHint() const override;
};
