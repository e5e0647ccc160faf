#pragma once
// Text made straight into a buffer of its own and handed on a buffer at a time: numbers and short
// pieces are written in place rather than each appended to a string on its own, which costs a
// call and its checks every time.
#include <cstddef>
#include <cstring>

// 'Add' is called as add(bytes, count) with what was made, when the buffer fills and when the
// object goes.
template <class Add, std::size_t kSize>
class CTextBuffer {
public:
    explicit CTextBuffer(Add add) : m_add(add) {}
    ~CTextBuffer() { Flush(); }
    CTextBuffer(const CTextBuffer&) = delete;
    CTextBuffer& operator=(const CTextBuffer&) = delete;

    // A place with room for n bytes (at most kBuffer); Advance to the end of what was written.
    char* Room(std::size_t n)
    {
        if (static_cast<std::size_t>(m_buffer + kSize - m_at) < n)
            Flush();
        return m_at;
    }
    void Advance(char* to) { m_at = to; }

    void Append(char c) { *Room(1) = c, ++m_at; }
    // A piece longer than the room left is handed on directly.
    void Append(const char* text, std::size_t n)
    {
        if (static_cast<std::size_t>(m_buffer + kSize - m_at) >= n) {
            std::memcpy(m_at, text, n);
            m_at += n;
        } else {
            Flush();
            m_add(text, n);
        }
    }
    void Flush()
    {
        m_add(m_buffer, static_cast<std::size_t>(m_at - m_buffer));
        m_at = m_buffer;
    }

    static constexpr std::size_t kBuffer = kSize;

private:
    Add m_add;
    char m_buffer[kSize];
    char* m_at = m_buffer;
};
