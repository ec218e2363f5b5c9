/*
 * Draws one string centred at the largest whole point size that fits inside the padded widget. A
 * new text, padding or widget size leads to rescaleFont(), which runs the search in
 * fittedPointSize() against real font metrics and stores the result in m_drawingFont. Painting and
 * sizeHint() then use that font, so both agree on the size of the text.
 */
#include "ScalingLabel.h"

#include <QFontMetrics>
#include <QPainter>

ScalingLabel::ScalingLabel(QWidget *parent) : QWidget(parent), m_drawingFont(font())
{
    setMinimumHeight(QFontMetrics(m_drawingFont).height() + 4);
}

void ScalingLabel::setText(const QString &value)
{
    if (value == m_text)
        return;
    m_text = value;
    // Refitting comes before the signal and updateGeometry(), so that whoever asks for sizeHint()
    // in response gets the new text's font.
    rescaleFont();
    Q_EMIT textChanged(value);
    updateGeometry();
    update();
}

void ScalingLabel::setPadding(int value)
{
    if (value == m_padding)
        return;
    m_padding = value;
    rescaleFont();
    Q_EMIT paddingChanged(value);
    updateGeometry();
    update();
}

QSize ScalingLabel::sizeHint() const
{
    const QFontMetrics metrics(m_drawingFont);
    return {metrics.boundingRect(m_text).width() + 2 * m_padding,
            metrics.height() + 2 * m_padding};
}

void ScalingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(m_drawingFont);
    painter.drawText(QRect(0, 0, width(), height()), Qt::AlignCenter, m_text);
}

void ScalingLabel::resizeEvent(QResizeEvent *)
{
    rescaleFont();
}

// Steps away from `start` in doubling strides until a fitting and a failing size enclose the
// answer, then halves the gap. With start 10, a bound of 100 and 17 as the answer, 11, 13 and 17
// fit and 25 fails; 21, 19 and 18 then fail, which leaves 17.
int ScalingLabel::fittedPointSize(const TextMeasure &measure, const QSize &available,
                                  int start)
{
    if (available.width() <= 0 || available.height() <= 0)
        return 0;
    // No sensible font is taller than four pixels per point short of this, so
    // the bound only matters for fonts whose height stops growing.
    const int limit = available.height() * 4;
    const auto fits = [&](int size) {
        const QSize needed = measure(size);
        return needed.height() <= available.height() && needed.width() <= available.width();
    };

    // Invariant: `fitting` fits (0 stands for "nothing known to fit") and
    // `failing` does not (limit + 1 stands for "beyond the bound").
    int fitting = 0;
    int failing = limit + 1;
    // A font set in pixels reports a point size of -1; the search then begins at 1.
    const int first = qBound(1, start, limit);
    if (fits(first)) {
        fitting = first;
        for (int step = 1; fitting + step <= limit; step *= 2) {
            if (!fits(fitting + step)) {
                failing = fitting + step;
                break;
            }
            fitting += step;
        }
    } else {
        failing = first;
        for (int step = 1; failing - step >= 1; step *= 2) {
            if (fits(failing - step)) {
                fitting = failing - step;
                break;
            }
            failing -= step;
        }
    }
    while (failing - fitting > 1) {
        const int middle = fitting + (failing - fitting) / 2;
        if (fits(middle))
            fitting = middle;
        else
            failing = middle;
    }
    return fitting;
}

void ScalingLabel::rescaleFont()
{
    // An empty text would fit at every size and drive the font up to the bound.
    if (m_text.isEmpty())
        return;
    const QSize available(width() - 2 * m_padding, height() - 2 * m_padding);
    if (available.width() <= 0 || available.height() <= 0)
        return;

    QFont candidate = m_drawingFont;
    const auto measure = [&](int size) {
        candidate.setPointSize(size);
        return QFontMetrics(candidate).boundingRect(m_text).size();
    };
    const int size = fittedPointSize(measure, available, m_drawingFont.pointSize());
    // A text that does not fit even at 1 point keeps the font it had.
    if (size <= 0 || size == m_drawingFont.pointSize())
        return;
    // The size measured last need not be the one chosen, so it is set again.
    candidate.setPointSize(size);
    m_drawingFont = candidate;
    update();
}
