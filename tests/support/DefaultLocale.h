#pragma once

#include <QLocale>

// Makes a locale the default for as long as it lives, as a user's own
// locale is; widgets made meanwhile read and show numbers in it.
class DefaultLocale
{
public:
    explicit DefaultLocale(const QLocale &locale) : m_previous(QLocale()) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_previous); }
    DefaultLocale(const DefaultLocale &) = delete;
    DefaultLocale &operator=(const DefaultLocale &) = delete;

private:
    const QLocale m_previous;
};
