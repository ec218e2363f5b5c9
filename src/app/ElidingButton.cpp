#include "ElidingButton.h"

#include "ElidedText.h"

#include <QEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// The caption as the button shows it: "&&" is one '&', a lone '&' marks the
// shortcut key.
QString withoutMnemonics(const QString &caption)
{
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && ++i == caption.size())
            break;
        shown.append(caption.at(i));
    }
    return shown;
}

} // namespace

ElidingButton::ElidingButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

int ElidingButton::captionWidth() const
{
    return text().isEmpty() ? 0 : fontMetrics().size(Qt::TextShowMnemonic, text()).width();
}

QSize ElidingButton::sizeHint() const
{
    return ElidedText::boundedHint(QPushButton::sizeHint(), fontMetrics(), captionWidth());
}

QSize ElidingButton::minimumSizeHint() const
{
    return ElidedText::boundedMinimum(QPushButton::sizeHint(), fontMetrics(), captionWidth());
}

QString ElidingButton::shownCaption() const
{
    // A caption long enough to elide sets the button's width, beside a frame
    // and margins that do not depend on it.
    const int whole = QPushButton::sizeHint().width();
    if (width() >= whole)
        return text();
    const int room = width() - (whole - captionWidth());
    return ElidedText::fitted(fontMetrics(), text(), room, Qt::TextShowMnemonic);
}

bool ElidingButton::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip || event->type() == QEvent::Resize)
        ElidedText::tellWhole(this, withoutMnemonics(text()), shownCaption() != text());
    return QPushButton::event(event);
}

void ElidingButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownCaption();
    painter.drawControl(QStyle::CE_PushButton, option);
}
