#pragma once

#include <QLabel>

// A one-line plain-text label that shows outside text (see ElidedText): it
// asks for no more than a bounded width, and elides what does not fit.
class ElidingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidingLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textArea() const;
    QString shownText() const;
};
