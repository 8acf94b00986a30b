// The C locale as a locale object, so that number parsing and formatting do
// not depend on what the host process set with setlocale (a decimal-comma
// LC_NUMERIC would otherwise turn "0.5" into 0 and 0.5 into "0,5").
#pragma once

#include <locale.h>

namespace Quendril {

// Created once, never freed.
locale_t cLocale();

// Makes the C locale the calling thread's locale for the scope's lifetime.
class ScopedCLocale {
public:
    ScopedCLocale()
        : m_previous(uselocale(cLocale()))
    {
    }
    ~ScopedCLocale() { uselocale(m_previous); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t m_previous;
};

} // namespace Quendril
