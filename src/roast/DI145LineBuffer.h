#pragma once

#include <QByteArray>

// Cuts the bytes of a DI-145 serial line into lines ended by a carriage
// return and picks the newest scan line (a line beginning with 's') of what
// arrived. An unfinished line stays for the next read, but never grows past
// MaxPendingBytes: a port that sends bytes without carriage returns has them
// dropped, up to the next carriage return, with one log line.
class DI145LineBuffer
{
public:
    static constexpr qsizetype MaxPendingBytes = 4096;

    // Adds received bytes; returns the newest complete scan line among the
    // lines they complete, without its carriage return, or an empty array.
    QByteArray takeNewestScanLine(const QByteArray &received);
    // Forgets the unfinished line (the port was reopened).
    void clear();

    const QByteArray &pending() const { return m_pending; }

private:
    QByteArray m_pending;
    bool m_discarding = false;  // inside an overlong line, until its carriage return
};
