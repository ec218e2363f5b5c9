#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>

// The tests' handle on the stand-in Phidget22 library: plays the hardware
// through the library's test-only functions. It loads the same file the
// wrapper under test loads, so both see one library instance.
class Phidget22StubControl
{
public:
    Phidget22StubControl();

    // The stand-in, and its variants that lack one function.
    static QString libraryPath();
    static QString libraryPathWithout(const QString &function);

    bool isLoaded() const { return m_loaded; }

    // Forgets attached channels, failures, delays, streams and the call log.
    void reset();
    // A channel appears; returns its id.
    int attachChannel(const QByteArray &name, int channelClass, int subclass, int serialNumber, int hubPort,
                      int channel);
    void detachChannel(int id);
    void emitTemperature(int id, double celsius);
    void streamTemperature(int id, double celsius, bool on);
    // < 0: the library reports no minimum data interval for the channel.
    void setMinDataInterval(int id, int milliseconds);
    // Every later call of function returns code; 0 clears it.
    void failCall(const QByteArray &function, int code);
    void setCallbackDelay(int microseconds);
    void waitIdle();
    QStringList callLog();
    void clearCallLog();
    int liveHandleCount();

private:
    QLibrary m_library;
    bool m_loaded = false;
    void (*m_reset)() = nullptr;
    int (*m_attachChannel)(const char *, int, int, int, int, int) = nullptr;
    void (*m_detachChannel)(int) = nullptr;
    void (*m_emitTemperature)(int, double) = nullptr;
    void (*m_streamTemperature)(int, double, int) = nullptr;
    void (*m_setMinDataInterval)(int, int) = nullptr;
    void (*m_failCall)(const char *, int) = nullptr;
    void (*m_setCallbackDelay)(int) = nullptr;
    void (*m_waitIdle)() = nullptr;
    const char *(*m_callLog)() = nullptr;
    void (*m_clearCallLog)() = nullptr;
    int (*m_liveHandleCount)() = nullptr;
};
