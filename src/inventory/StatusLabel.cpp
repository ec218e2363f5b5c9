#include "StatusLabel.h"

StatusLabel::StatusLabel()
{
    setObjectName(QStringLiteral("status"));
    setWordWrap(true);
    // Names and errors come from outside: "<b>" in them is text, not markup.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    hide();
}

void StatusLabel::setStatus(const QString &text)
{
    setText(text);
    setVisible(!text.isEmpty());
}
