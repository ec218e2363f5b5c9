/*
 * Fills a combo box with channels from the shared library wrapper. The constructor connects to the
 * wrapper's change signal, then runs the first fill itself; later signals rerun the same merge.
 * Each pass compares composite keys with the items already present and appends only unknown ones,
 * so existing rows keep their indexes.
 */
#include "Phidget22ChannelSelector.h"

#include "Application.h"
#include "ChannelInfo.h"
#include "Phidget22Wrapper.h"

namespace {
// Null while no application object exists; both callers check, leaving just the blank item.
Phidget22Wrapper *wrapper()
{
    Application *application = Application::instance();
    return application ? application->phidget22Wrapper() : nullptr;
}
} // namespace

Phidget22ChannelSelector::Phidget22ChannelSelector(int channelClass, QWidget *parent)
    : ElidingComboBox(parent), m_channelClass(channelClass)
{
    addItem(QString());
    if (Phidget22Wrapper *library = wrapper()) {
        // Automatic: a list change announced on another thread still arrives here.
        connect(library, &Phidget22Wrapper::channelListChanged, this, &Phidget22ChannelSelector::updateList);
    }
    updateList();
}

void Phidget22ChannelSelector::updateList()
{
    Phidget22Wrapper *library = wrapper();
    if (!library)
        return;
    const QList<ChannelInfo> channels = library->channels(m_channelClass);
    for (const ChannelInfo &info : channels) {
        // Serial 1234, hub port 0, channel 1, class 2 and subclass 3 give "1234:0:1:2:3"; a
        // different subclass makes a separate item.
        const QString key = QStringLiteral("%1:%2:%3:%4:%5")
                                .arg(info.deviceSerialNumber)
                                .arg(info.hubPort)
                                .arg(info.channel)
                                .arg(info.channelClass)
                                .arg(info.channelSubclass);
        if (findData(key, ChannelKeyRole, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            continue;
        // One substitution pass: a "%" in the library's channel name stays text.
        const QString text = QStringLiteral("%1 SN: %2 Port: %3 Channel: %4")
                                 .arg(QString::fromUtf8(info.channelName ? info.channelName : ""),
                                      QString::number(info.deviceSerialNumber), QString::number(info.hubPort),
                                      QString::number(info.channel));
        // The second argument is stored under Qt::UserRole, which is ChannelKeyRole, where the
        // duplicate search above looks.
        addItem(text, key);
        const int row = count() - 1;
        setItemData(row, info.deviceSerialNumber, SerialNumberRole);
        setItemData(row, info.hubPort, HubPortRole);
        setItemData(row, info.channel, ChannelRole);
        setItemData(row, info.channelSubclass, SubclassRole);
    }
}
