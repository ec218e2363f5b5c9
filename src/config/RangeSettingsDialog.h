#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QSpinBox;

// Edits one timed range of a machine: its start and end conditions and what
// its timer shows. The range group is written whole, only when accepted.
class RangeSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    RangeSettingsDialog();

    QString settingsGroup() const { return m_group; }
    // Lists the machine's ranges as references, then loads the group.
    void setSettingsGroup(const QString &group);

public Q_SLOTS:
    void saveSettings();

private:
    void showStartRows(int condition);
    void showEndRows(int condition);

    QLineEdit *m_name = nullptr;
    QLineEdit *m_channel = nullptr;
    QComboBox *m_startCondition = nullptr;
    QSpinBox *m_startValue = nullptr;
    QSpinBox *m_skip = nullptr;
    QLineEdit *m_startNote = nullptr;
    QComboBox *m_endCondition = nullptr;
    QSpinBox *m_endValue = nullptr;
    QLineEdit *m_endNote = nullptr;
    QSpinBox *m_minDuration = nullptr;
    QCheckBox *m_showRate = nullptr;
    QCheckBox *m_showPercent = nullptr;
    QCheckBox *m_showModifiedPercent = nullptr;
    QComboBox *m_mode = nullptr;
    QComboBox *m_reference = nullptr;

    QString m_group;
    QFormLayout *m_definition = nullptr;
    int m_startValueRow = -1;
    int m_skipRow = -1;
    int m_startNoteRow = -1;
    int m_endValueRow = -1;
    int m_endNoteRow = -1;
};
