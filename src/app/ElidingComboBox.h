#pragma once

#include <QComboBox>

// A combo box whose items are outside text (see ElidedText): it asks for no
// more than a bounded width however long its items, and elides the current
// item where it does not fit.
class ElidingComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit ElidingComboBox(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int longestItemWidth() const;
    QString shownText() const;
    void tellWhole();
};
