// Growable array used for every list in the engine. Owns its buffer, grows
// by count * 13 / 8 + 8 and never shrinks. Not thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "base/assert.h"

namespace qub
{

template <typename T>
class Array
{
public:
    Array() = default;

    Array(Array const &that)
    {
        Reserve(that.m_count);
        for (int i = 0; i < that.m_count; ++i)
            new (&m_data[i]) T(that.m_data[i]);
        m_count = that.m_count;
    }

    Array(Array &&that) noexcept
      : m_data(that.m_data), m_count(that.m_count), m_reserved(that.m_reserved)
    {
        that.m_data = nullptr;
        that.m_count = that.m_reserved = 0;
    }

    Array &operator=(Array const &that)
    {
        if (this != &that)
        {
            Array tmp(that);
            Swap(tmp);
        }
        return *this;
    }

    Array &operator=(Array &&that) noexcept
    {
        Swap(that);
        return *this;
    }

    ~Array()
    {
        Clear();
        Free();
    }

    void Swap(Array &that) noexcept
    {
        std::swap(m_data, that.m_data);
        std::swap(m_count, that.m_count);
        std::swap(m_reserved, that.m_reserved);
    }

    T &operator[](int n)
    {
        QUB_ASSERT(n >= 0);
        QUB_ASSERT((unsigned)n < (unsigned)m_count || (!n && !m_count));
        return m_data[n];
    }

    T const &operator[](int n) const
    {
        QUB_ASSERT(n >= 0);
        QUB_ASSERT(n < m_count || (!n && !m_count));
        return m_data[n];
    }

    T &Last()
    {
        QUB_ASSERT(m_count > 0);
        return m_data[m_count - 1];
    }

    T const &Last() const
    {
        QUB_ASSERT(m_count > 0);
        return m_data[m_count - 1];
    }

    // The value is copied before the buffer grows, so pushing one of the
    // array's own elements is safe.
    void Push(T const &x)
    {
        if (m_count >= m_reserved)
        {
            T tmp(x);
            Reserve(m_count * 13 / 8 + 8);
            new (&m_data[m_count]) T(std::move(tmp));
        }
        else
            new (&m_data[m_count]) T(x);
        ++m_count;
    }

    Array &operator<<(T const &x)
    {
        Push(x);
        return *this;
    }

    Array &operator+=(Array const &that)
    {
        int n = that.m_count;
        if (m_count + n > m_reserved)
        {
            Array tmp(that); // that may be *this
            Reserve(m_count + n);
            for (int i = 0; i < n; ++i)
                new (&m_data[m_count + i]) T(std::move(tmp.m_data[i]));
        }
        else
            for (int i = 0; i < n; ++i)
                new (&m_data[m_count + i]) T(that.m_data[i]);
        m_count += n;
        return *this;
    }

    // Ordered removal of todelete elements at pos (negative pos counts from
    // the end); the following elements move down.
    void Remove(int pos, int todelete = 1)
    {
        QUB_ASSERT(todelete >= 0);
        QUB_ASSERT(pos - todelete >= -m_count - 1);
        QUB_ASSERT(pos + todelete <= m_count);
        if (pos < 0)
            pos += m_count;
        // The checks above let a range counted from the end run past it.
        QUB_ASSERT(pos + todelete <= m_count);
        if (!todelete)
            return; // and no element is moved onto itself
        for (int i = pos; i + todelete < m_count; ++i)
            m_data[i] = std::move(m_data[i + todelete]);
        for (int i = m_count - todelete; i < m_count; ++i)
            m_data[i].~T();
        m_count -= todelete;
    }

    // Unordered removal: the last elements move into the hole. Constant
    // time, DOES NOT PRESERVE ORDER.
    void RemoveSwap(int pos, int todelete = 1)
    {
        QUB_ASSERT(pos - todelete >= -m_count - 1);
        QUB_ASSERT(pos + todelete <= m_count);
        // A negative count would grow the array by unconstructed elements.
        QUB_ASSERT(todelete >= 0);
        if (pos < 0)
            pos += m_count;
        QUB_ASSERT(pos + todelete <= m_count);
        for (int i = 0; i < todelete; ++i)
        {
            int last = m_count - 1 - i;
            if (pos + i < last)
                m_data[pos + i] = std::move(m_data[last]);
        }
        for (int i = m_count - todelete; i < m_count; ++i)
            m_data[i].~T();
        m_count -= todelete;
    }

    // Value-initialises new elements; never gives memory back.
    void Resize(int count)
    {
        QUB_ASSERT(count >= 0);
        if (count > m_reserved)
            Reserve(count);
        for (int i = m_count; i < count; ++i)
            new (&m_data[i]) T();
        for (int i = count; i < m_count; ++i)
            m_data[i].~T();
        m_count = count;
    }

    void Clear() { Resize(0); }

    // Moves the elements into a new buffer of exactly toreserve slots.
    void Reserve(int toreserve)
    {
        if (toreserve <= m_reserved)
            return;
        T *tmp = std::allocator<T>().allocate((size_t)toreserve);
        for (int i = 0; i < m_count; ++i)
        {
            new (&tmp[i]) T(std::move(m_data[i]));
            m_data[i].~T();
        }
        Free();
        m_data = tmp;
        m_reserved = toreserve;
    }

    int Count() const { return m_count; }
    int Reserved() const { return m_reserved; }
    T *Data() { return m_data; }
    T const *Data() const { return m_data; }

    T *begin() { return m_data; }
    T *end() { return m_data + m_count; }
    T const *begin() const { return m_data; }
    T const *end() const { return m_data + m_count; }

protected:
    void Free()
    {
        if (m_data)
            std::allocator<T>().deallocate(m_data, (size_t)m_reserved);
    }

    T *m_data = nullptr;
    int m_count = 0;
    int m_reserved = 0;
};

} // namespace qub
