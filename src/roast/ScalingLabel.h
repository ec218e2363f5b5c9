#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

// One centred text whose font follows the widget's size, so that a value fills
// the space it is given.
class ScalingLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int padding READ padding WRITE setPadding NOTIFY paddingChanged)

public:
    // Size of the text at a given point size.
    using TextMeasure = std::function<QSize(int pointSize)>;

    explicit ScalingLabel(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    int padding() const { return m_padding; }
    // The font the text is measured and painted with; it is copied from the
    // widget font once and then only changed by fitting.
    QFont drawingFont() const { return m_drawingFont; }

    QSize sizeHint() const override;

    // The largest whole point size at which the measured text fits within
    // `available` (so one point more would not), or 0 when not even 1 point
    // fits. The search starts at `start`, so a small change costs only a few
    // measurements, and never looks beyond a bound derived from the height,
    // so it ends whatever the font's metrics do.
    static int fittedPointSize(const TextMeasure &measure, const QSize &available, int start);

public Q_SLOTS:
    void setText(const QString &value);
    void setPadding(int value);

Q_SIGNALS:
    void textChanged(const QString &text);
    void paddingChanged(int padding);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rescaleFont();

    QString m_text;
    int m_padding = 2;
    QFont m_drawingFont;
};
