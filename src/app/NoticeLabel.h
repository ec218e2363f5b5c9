#pragma once

#include <QLabel>

// A notice the operator must read whole: plain text wrapped into as many lines
// as its width needs, between words, or within a word longer than a line (a
// file or device name). Hidden while there is nothing to tell; a notice
// given before the label is placed shows once it is. With
// Qt::TextSelectableByMouse its text can be selected and copied as it
// shows (a path to open elsewhere).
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
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool selectable() const;
    // The position in the text nearest to a point of the label.
    int positionAt(const QPoint &point) const;
    QString selection() const;
    void copy();

    // The selection runs from the anchor to the cursor, in text positions.
    int m_anchor = 0;
    int m_cursor = 0;
};
