#include "StatusLabel.h"

StatusLabel::StatusLabel()
{
    setObjectName(QStringLiteral("status"));
    setWordWrap(true);
    // Statuses carry database texts, which must show as written.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    hide();
}

void StatusLabel::setStatus(const QString &text)
{
    setText(text);
    setVisible(!text.isEmpty());
}
