#pragma once
// Tells a holder of a plain pointer whether the object behind it still lives. The object carries a
// CLifetime member; a holder keeps the weak handle from Watch() and checks it before every use.
// Copying an object gives the copy a lifetime of its own.
#include <memory>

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
