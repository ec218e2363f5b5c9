#pragma once

#include <QPushButton>

// A push button whose caption is outside text (see ElidedText): it asks for
// no more than a bounded width, and elides what does not fit.
class ElidingButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ElidingButton(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int captionWidth() const;
    QString shownCaption() const;
};
