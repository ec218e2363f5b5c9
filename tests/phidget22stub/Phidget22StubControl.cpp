/*
 * Loads the stub library at run time, looks up its control functions by name and forwards each
 * method to the matching pointer. The constructor does all the lookups; the other non-static
 * methods call their pointers without a check, so isLoaded() has to be true before they are used.
 */
#include "Phidget22StubControl.h"

namespace {
// The pointer type is taken from the member passed in. Nothing compares it with the library's real
// signature, so the two declarations have to be kept equal by hand.
template <typename Function>
bool resolve(QLibrary &library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}
} // namespace

Phidget22StubControl::Phidget22StubControl() : m_library(libraryPath())
{
    // The chain stops at the first failure, which leaves the later pointers null and m_loaded
    // false.
    m_loaded = m_library.load() && resolve(m_library, "stub_reset", m_reset)
        && resolve(m_library, "stub_attachChannel", m_attachChannel)
        && resolve(m_library, "stub_detachChannel", m_detachChannel)
        && resolve(m_library, "stub_emitTemperature", m_emitTemperature)
        && resolve(m_library, "stub_streamTemperature", m_streamTemperature)
        && resolve(m_library, "stub_setMinDataInterval", m_setMinDataInterval)
        && resolve(m_library, "stub_failCall", m_failCall)
        && resolve(m_library, "stub_setCallbackDelay", m_setCallbackDelay)
        && resolve(m_library, "stub_waitIdle", m_waitIdle) && resolve(m_library, "stub_callLog", m_callLog)
        && resolve(m_library, "stub_clearCallLog", m_clearCallLog)
        && resolve(m_library, "stub_liveHandleCount", m_liveHandleCount);
}

QString Phidget22StubControl::libraryPath()
{
    return QStringLiteral(QUIREL_PHIDGET22_STUB_DIR "/libphidget22.so");
}

QString Phidget22StubControl::libraryPathWithout(const QString &function)
{
    // For "Phidget_getHubPort" the file name is libphidget22-without-Phidget_getHubPort.so.
    return QStringLiteral(QUIREL_PHIDGET22_STUB_DIR "/libphidget22-without-%1.so").arg(function);
}

void Phidget22StubControl::reset()
{
    m_reset();
}

int Phidget22StubControl::attachChannel(const QByteArray &name, int channelClass, int subclass, int serialNumber,
                                        int hubPort, int channel)
{
    return m_attachChannel(name.constData(), channelClass, subclass, serialNumber, hubPort, channel);
}

void Phidget22StubControl::detachChannel(int id)
{
    m_detachChannel(id);
}

void Phidget22StubControl::emitTemperature(int id, double celsius)
{
    m_emitTemperature(id, celsius);
}

void Phidget22StubControl::streamTemperature(int id, double celsius, bool on)
{
    m_streamTemperature(id, celsius, on ? 1 : 0);
}

void Phidget22StubControl::setMinDataInterval(int id, int milliseconds)
{
    m_setMinDataInterval(id, milliseconds);
}

void Phidget22StubControl::failCall(const QByteArray &function, int code)
{
    m_failCall(function.constData(), code);
}

void Phidget22StubControl::setCallbackDelay(int microseconds)
{
    m_setCallbackDelay(microseconds);
}

void Phidget22StubControl::waitIdle()
{
    m_waitIdle();
}

QStringList Phidget22StubControl::callLog()
{
    // Copies the text at once, because the library reuses its buffer on the next call. Skipping
    // empty parts drops the piece after the final newline.
    return QString::fromUtf8(m_callLog()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void Phidget22StubControl::clearCallLog()
{
    m_clearCallLog();
}

int Phidget22StubControl::liveHandleCount()
{
    return m_liveHandleCount();
}
