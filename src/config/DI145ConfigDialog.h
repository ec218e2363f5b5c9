#pragma once

#include <QDialog>
#include <QList>
#include <QSettings>
#include <QString>

class DI145ChannelConfigPage;
class QComboBox;
class QLineEdit;
class QPushButton;
class StatusLabel;

// One DATAQ DI-145 unit of a machine: its name, its serial port and its four
// inputs. Accepting writes the device group and all four channel groups;
// cancelling writes nothing. A channel mapping without a span cannot be
// accepted: OK is off, and the dialog says which channel and why.
class DI145ConfigDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DI145ConfigDialog(QWidget *parent = nullptr);

    void setSettingsGroup(const QString &group);

public Q_SLOTS:
    void saveSettings();
    void accept() override;

private:
    // Why the channels cannot be stored, one line per channel; empty when
    // they can.
    QString mappingProblems() const;
    void showMappingProblems();

    // Never written through: while the dialog is open the store stays parsed
    // in memory, so loading and saving its many groups, each through a store
    // object of its own, does not parse a large file again each time; the
    // dialog may outlive the window that opened it.
    QSettings m_storeInUse;
    QString m_group;
    QComboBox *m_detectedPorts = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_port = nullptr;
    QList<DI145ChannelConfigPage *> m_channels; // inputs 1 to 4
    StatusLabel *m_problems = nullptr;
    QPushButton *m_ok = nullptr;
};
