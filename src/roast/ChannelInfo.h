#pragma once

// One Phidget channel attached to the computer, as the Phidget22 library
// describes it.
struct ChannelInfo
{
    // Owned by the library, which keeps it valid while the program may use it.
    const char *channelName = nullptr;
    int channelClass = 0;
    int channelSubclass = 0;  // 32: an RTD input, 33: a thermocouple input
    int deviceSerialNumber = 0;
    int hubPort = 0;
    int channel = 0;  // the channel's index on its device

    // The same channel: everything but the name agrees.
    bool isSameChannel(const ChannelInfo &other) const
    {
        return channelClass == other.channelClass && channelSubclass == other.channelSubclass
            && deviceSerialNumber == other.deviceSerialNumber && hubPort == other.hubPort
            && channel == other.channel;
    }
};
