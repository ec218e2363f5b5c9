#pragma once

#include <QWidget>

class NoticeLabel;

// A window's notices, one under another in its status bar, each wrapped into
// as many lines as the window's width needs. A status bar is as high as what
// it holds asks to be, whatever its width: the lines ask for the height that
// their present width needs, so no notice is cut in a narrow window and none
// takes lines it does not need in a wide one.
class NoticeLines : public QWidget
{
    Q_OBJECT

public:
    explicit NoticeLines(QWidget *parent = nullptr);

    // A new notice below the others, found by its object name.
    NoticeLabel *add(const QString &name, const QString &text = QString());

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Its height follows its present width through its size hints: a height
    // for another width would be the status bar's for its size hint's width.
    bool hasHeightForWidth() const override { return false; }

protected:
    bool event(QEvent *event) override;

private:
    int neededHeight() const;

    int m_height = -1;
};
