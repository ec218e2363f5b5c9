#pragma once

#include <QScrollArea>
#include <QString>

class QLineEdit;

// The "Roaster" page of the machine editor: the machine's own values, each
// written the moment it is edited.
class RoasterConfigPage : public QScrollArea
{
    Q_OBJECT

public:
    RoasterConfigPage();

    void setKey(const QString &key);

Q_SIGNALS:
    void nameChanged(const QString &name);

public Q_SLOTS:
    void updateName(const QString &name);

private:
    QString m_key;
    QLineEdit *m_name = nullptr;
};
