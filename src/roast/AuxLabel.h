#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// One centred caption line on a filled band: titles, rates and auxiliary
// times of the indicator panels. A caption wider than the band is elided and
// told whole in the tool tip.
class AuxLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor
                   NOTIFY backgroundColorChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit AuxLabel(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor color() const { return m_color; }

    QSize sizeHint() const override;

public Q_SLOTS:
    // Setting the value already held does nothing: no signal, no repaint. This holds for all three
    // setters.
    void setText(const QString &value);
    void setBackgroundColor(const QColor &value);
    void setColor(const QColor &value);

Q_SIGNALS:
    // Each signal goes out after the new value is stored, so a receiver that calls the getter
    // reads the new one.
    void textChanged(const QString &text);
    void backgroundColorChanged(const QColor &color);
    void colorChanged(const QColor &color);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString shownText() const;

    QString m_text;
    QColor m_backgroundColor{QStringLiteral("black")};
    QColor m_color{QStringLiteral("white")};
};
