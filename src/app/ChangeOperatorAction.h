#pragma once

#include <QAction>
#include <QString>

// A menu entry that makes its operator the current one.
class ChangeOperatorAction : public QAction
{
    Q_OBJECT

public:
    explicit ChangeOperatorAction(const QString &name, QObject *parent = nullptr);

    QString name() const { return m_name; }

private:
    const QString m_name;
};
