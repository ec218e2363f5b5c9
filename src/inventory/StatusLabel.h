#pragma once

#include <QLabel>

// The line in which a window tells what went wrong; hidden while empty.
class StatusLabel : public QLabel
{
    Q_OBJECT

public:
    StatusLabel();

    void setStatus(const QString &text);
    void clearStatus() { setStatus(QString()); }
};
