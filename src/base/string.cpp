/*
 * Keeps text in a char array whose last element is the terminator, so sizes handed to the array
 * are the length plus one. The constructors, Resize and += restore that terminator themselves, and
 * the other operations build on them.
 */
#include "base/string.h"

#include <cstdio>
#include <cstring>

namespace qub
{

// Empty text still holds one element; without it Count() would be -1.
String::String()
{
    Array<char>::Resize(1);
    m_data[0] = '\0';
}

String::String(char const *str)
{
    QUB_ASSERT(str);
    int count = (int)strlen(str);
    Array<char>::Resize(count + 1);
    memcpy(m_data, str, (size_t)count + 1);
}

String::String(char const *str, int count)
{
    QUB_ASSERT(str);
    Array<char>::Resize(count + 1);
    memcpy(m_data, str, (size_t)count);
    m_data[count] = '\0';
}

char &String::operator[](int n)
{
    QUB_ASSERT(n >= 0);
    QUB_ASSERT((unsigned)n <= (unsigned)Count());
    return m_data[n];
}

char const &String::operator[](int n) const
{
    QUB_ASSERT(n >= 0);
    // n == Count() is allowed and reaches the terminator; C() depends on this for an empty string.
    QUB_ASSERT(n <= Count());
    return m_data[n];
}

char &String::Last()
{
    QUB_ASSERT(Count() > 0);
    return m_data[Count() - 1];
}

char const &String::Last() const
{
    QUB_ASSERT(Count() > 0);
    return m_data[Count() - 1];
}

void String::Resize(int count)
{
    QUB_ASSERT(count >= 0);
    // Only the terminator is written here; += and VPrintf fill in the characters before it
    // afterwards.
    Array<char>::Resize(count + 1);
    m_data[count] = '\0';
}

String String::operator+(String const &s) const
{
    String ret(*this);
    return ret += s;
}

String String::operator+(char c) const
{
    String ret(*this);
    return ret += c;
}

String &String::operator+=(String const &s)
{
    int old = Count(), n = s.Count();
    // Copy first: s may be *this and Resize may move the buffer.
    String tmp(s.m_data, n);
    Resize(old + n);
    memcpy(m_data + old, tmp.m_data, (size_t)n);
    return *this;
}

String &String::operator+=(char c)
{
    // The character replaces the terminator and a new one follows: a b 0 becomes a b c, then a b c
    // 0.
    m_data[m_count - 1] = c;
    Array<char>::Push('\0');
    return *this;
}

bool String::operator==(String const &s) const
{
    // Equal lengths are required first, so memcmp stays within both buffers. Embedded zeros take
    // part here, whereas the overload below stops at the first one.
    return Count() == s.Count() && !memcmp(m_data, s.m_data, (size_t)Count());
}

bool String::operator==(char const *s) const
{
    return !strcmp(C(), s);
}

int String::LastIndexOf(char c) const
{
    // i is tested before it is decremented, so the body starts at Count() - 1 and empty text falls
    // through to -1.
    for (int i = Count(); i-- > 0;)
        if (m_data[i] == c)
            return i;
    return -1;
}

String String::Sub(int start, int count) const
{
    QUB_ASSERT(start >= 0 && count >= 0 && start + count <= Count());
    return String(m_data + start, count);
}

String String::Printf(char const *format, ...)
{
    va_list ap;
    va_start(ap, format);
    String ret = VPrintf(format, ap);
    va_end(ap);
    return ret;
}

String String::VPrintf(char const *format, va_list ap)
{
    // Measuring uses up a va_list, so it runs on a copy and ap remains good for the second pass.
    va_list ap2;
    va_copy(ap2, ap);
    int needed = vsnprintf(nullptr, 0, format, ap2);
    va_end(ap2);

    String ret;
    // A negative count is a formatting error and gives empty text, like output of no characters.
    if (needed <= 0)
        return ret;
    ret.Reserve(needed + 1);
    ret.Resize(needed);
    // needed leaves out the terminator: "%d" with 42 needs 2 and gets room for 3.
    vsnprintf(ret.m_data, (size_t)needed + 1, format, ap);
    return ret;
}

} // namespace qub
