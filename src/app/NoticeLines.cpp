#include "NoticeLines.h"

#include "NoticeLabel.h"

#include <QEvent>
#include <QVBoxLayout>

NoticeLines::NoticeLines(QWidget *parent) : QWidget(parent)
{
    auto *lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
}

NoticeLabel *NoticeLines::add(const QString &name, const QString &text)
{
    auto *notice = new NoticeLabel(text);
    notice->setObjectName(name);
    layout()->addWidget(notice);
    return notice;
}

int NoticeLines::neededHeight() const
{
    const int width = this->width() > 0 ? this->width() : layout()->sizeHint().width();
    return layout()->heightForWidth(width);
}

QSize NoticeLines::sizeHint() const
{
    return {layout()->sizeHint().width(), neededHeight()};
}

QSize NoticeLines::minimumSizeHint() const
{
    return {layout()->minimumSize().width(), neededHeight()};
}

bool NoticeLines::event(QEvent *event)
{
    // A new width, or a notice that came or went or changed, may need
    // another number of lines: the status bar is asked for it.
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
        const int height = neededHeight();
        if (height != m_height) {
            m_height = height;
            updateGeometry();
        }
    }
    return result;
}
