#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// Enters or changes the name of one certification of a purchased coffee.
class CertificationEditor : public QDialog
{
    Q_OBJECT

public:
    explicit CertificationEditor(const QString &name);

    void accept() override;

Q_SIGNALS:
    void itemAccepted(QString name);

private:
    void checkValidity();

    QLineEdit *m_name = nullptr;
    QPushButton *m_ok = nullptr;
};
