#include "MessageBoxAnswer.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

MessageBoxAnswer::MessageBoxAnswer(QMessageBox::StandardButton button)
{
    m_poll.setInterval(5);
    QObject::connect(&m_poll, &QTimer::timeout, [this, button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        m_questions.append(box->text());
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    });
    m_poll.start();
}
