#pragma once

#include <QLabel>

// A notice the operator must read whole: plain text wrapped into as many lines
// as its width needs, between words, or within a word longer than a line (a
// file or device name). Hidden while there is nothing to tell; a notice
// given before the label is placed shows once it is.
class NoticeLabel : public QLabel
{
    Q_OBJECT

public:
    explicit NoticeLabel(const QString &text = QString(), QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

public Q_SLOTS:
    void setNotice(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
};
