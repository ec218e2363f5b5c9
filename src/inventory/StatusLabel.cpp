#include "StatusLabel.h"

StatusLabel::StatusLabel()
{
    setObjectName(QStringLiteral("status"));
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    hide();
}

void StatusLabel::setStatus(const QString &text)
{
    setText(text);
    setVisible(!text.isEmpty());
}
