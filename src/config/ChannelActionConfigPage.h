#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QSettings;
class QStackedLayout;

// A form for actions tied to a channel's values (a timer between two values,
// a note at a value). It keeps nothing: no action is created from it yet.
class ChannelActionConfigPage : public QWidget
{
    Q_OBJECT

public:
    explicit ChannelActionConfigPage(QWidget *parent = nullptr);

    void setSettingsGroup(const QString &group);
    void saveSettings();
    // The same through a store object the caller shares among groups.
    void saveSettings(QSettings &store);

private:
    QString m_group;
    QComboBox *m_type = nullptr;
    QStackedLayout *m_forms = nullptr;
};
