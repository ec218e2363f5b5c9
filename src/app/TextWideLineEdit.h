#pragma once

#include <QLineEdit>

// A line edit whose size hint holds its whole text, so that a window opens
// wide enough to show a stored value such as a long host name; a text longer
// than a long line scrolls in the edit instead of widening the window.
class TextWideLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TextWideLineEdit(QWidget *parent = nullptr);

    QSize sizeHint() const override;
};
