// Text as an Array of char that always ends with a terminating zero, which
// m_count includes; Count() is the length without it.
#pragma once

#include <cstdarg>

#include "base/array.h"

namespace qub
{

class String : public Array<char>
{
public:
    String();
    String(char const *str);
    String(char const *str, int count);

    char &operator[](int n);
    char const &operator[](int n) const;
    char &Last();
    char const &Last() const;

    int Count() const { return m_count - 1; }
    void Resize(int count);

    char const *C() const { return &(*this)[0]; }

    String operator+(String const &s) const;
    String operator+(char c) const;
    String &operator+=(String const &s);
    String &operator+=(char c);

    bool operator==(String const &s) const;
    bool operator!=(String const &s) const { return !(*this == s); }
    bool operator==(char const *s) const;
    bool operator!=(char const *s) const { return !(*this == s); }

    // Finds c from the end; -1 when absent.
    int LastIndexOf(char c) const;
    String Sub(int start, int count) const;

    static String Printf(char const *format, ...)
        __attribute__((format(printf, 1, 2)));
    static String VPrintf(char const *format, va_list ap)
        __attribute__((format(printf, 1, 0)));
};

} // namespace qub
