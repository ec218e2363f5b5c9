#pragma once

#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Answers every message box that comes up while it lives with one button,
// and keeps what each one asked.
class MessageBoxAnswer
{
public:
    explicit MessageBoxAnswer(QMessageBox::StandardButton button);

    QStringList questions() const { return m_questions; }

private:
    QTimer m_poll;
    QStringList m_questions;
};
