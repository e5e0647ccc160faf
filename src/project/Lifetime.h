#pragma once
// Tells a holder of a plain pointer whether the object behind it still lives. The object carries a
// CLifetime member; a holder keeps the weak handle from Watch() and checks it before every use.
// Copying an object gives the copy a lifetime of its own.
#include <cstddef>
#include <memory>
#include <vector>

class CLifetime {
public:
    CLifetime() = default;
    CLifetime(const CLifetime&) {}
    CLifetime& operator=(const CLifetime&) { return *this; }
    ~CLifetime() = default;

    // A handle that expires when the owning object is destroyed.
    std::weak_ptr<const void> Watch() const
    {
        if (!m_token)
            m_token = std::make_shared<char>(0);
        return m_token;
    }

private:
    mutable std::shared_ptr<char> m_token;
};

// A plain pointer held with its object's lifetime handle, for a window that keeps an object of
// the project across modal steps while the project may delete it: Get() gives the object while
// it lives and null once it was destroyed (or when none was given).
template <typename T>
class CLifetimeWatch {
public:
    CLifetimeWatch() = default;
    explicit CLifetimeWatch(T* object) : m_object(object)
    {
        if (object)
            m_watch = object->lifetime.Watch();
    }
    T* Get() const { return m_watch.expired() ? nullptr : m_object; }
    // True when an object was given and has been destroyed since.
    bool Gone() const { return m_object && m_watch.expired(); }

private:
    T* m_object = nullptr;
    std::weak_ptr<const void> m_watch;
};

// The objects the rows of a window show, each held by its lifetime: a row keeps the key Add gave
// (in its item's data), never the object's address, so that an object destroyed while the window
// is open (by a timer, a device message, a job that ends) is never reached through its row.
template <typename T>
class CLifetimeRows {
public:
    void Clear() { m_rows.clear(); }
    // The key of the object's row.
    std::size_t Add(T* object)
    {
        m_rows.emplace_back(object);
        return m_rows.size() - 1;
    }
    // The object of a key while it lives; null once destroyed (or for a key never given).
    T* At(std::size_t key) const { return key < m_rows.size() ? m_rows[key].Get() : nullptr; }
    std::size_t Size() const { return m_rows.size(); }

private:
    std::vector<CLifetimeWatch<T>> m_rows;
};
