#pragma once

#include <QColor>
#include <QPushButton>

// A button that shows its colour as its background; pressing it picks a new
// colour in the colour dialog.
class ColorButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit ColorButton(QWidget *parent = nullptr);

    QColor color() const { return m_color; }

Q_SIGNALS:
    void colorChanged(const QColor &color);

public Q_SLOTS:
    void setColor(const QColor &c);

private:
    void pickColor();

    QColor m_color;
};
