#pragma once

#include <QScrollArea>

// The contents of a window, scrolled when the window is smaller than they
// can shrink to: a small screen, or a large scale factor, still shows every
// part of the window within reach. The window opens at the size the contents
// ask for, as if they were not scrolled.
class ScrollingContents : public QScrollArea
{
    Q_OBJECT

public:
    explicit ScrollingContents(QWidget *contents, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
};
