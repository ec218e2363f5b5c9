#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// Edits one control of the kind "Button": its name in the control list, its
// caption and the text of the note each press adds. The group is written only
// when the dialog is accepted.
class ButtonDialog : public QDialog
{
    Q_OBJECT

public:
    ButtonDialog();

    QString settingsGroup() const { return m_group; }
    void setSettingsGroup(const QString &group);

public Q_SLOTS:
    void saveSettings();

private:
    QLineEdit *m_name = nullptr;
    QLineEdit *m_text = nullptr;
    QLineEdit *m_note = nullptr;
    QString m_group;
};
