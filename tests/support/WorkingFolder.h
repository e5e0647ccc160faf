#pragma once
// The process's working folder moved for the length of a test, as if the program had been started
// from another folder.
#include <QDir>
#include <QString>

namespace bvtest {

// Makes the folder the working folder while it lives; the one before comes back when it goes.
class CWorkingFolder {
public:
    explicit CWorkingFolder(const QString& folder) : m_before(QDir::currentPath()) { m_set = QDir::setCurrent(folder); }
    ~CWorkingFolder()
    {
        if (m_set)
            QDir::setCurrent(m_before);
    }
    CWorkingFolder(const CWorkingFolder&) = delete;
    CWorkingFolder& operator=(const CWorkingFolder&) = delete;
    bool IsSet() const { return m_set; }

private:
    QString m_before;
    bool m_set = false;
};

} // namespace bvtest
