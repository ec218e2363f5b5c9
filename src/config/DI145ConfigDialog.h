#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class DI145ChannelConfigPage;
class QComboBox;
class QLineEdit;

// One DATAQ DI-145 unit of a machine: its name, its serial port and its four
// inputs. Accepting writes the device group and all four channel groups;
// cancelling writes nothing.
class DI145ConfigDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DI145ConfigDialog(QWidget *parent = nullptr);

    void setSettingsGroup(const QString &group);

public Q_SLOTS:
    void saveSettings();

private:
    QString m_group;
    QComboBox *m_detectedPorts = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_port = nullptr;
    QList<DI145ChannelConfigPage *> m_channels; // inputs 1 to 4
};
