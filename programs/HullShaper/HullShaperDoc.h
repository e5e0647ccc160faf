#pragma once
// The designer's document: the modified flag and the path of the open vessel file. The design
// itself lives in the application object.
#include <QString>

class CHullShaperDoc {
public:
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    const QString& GetPathName() const { return m_path; }
    void SetPathName(const QString& path) { m_path = path; }
    // The name shown in the title: the file name, "Untitled" for a new design.
    QString GetTitle() const;

private:
    bool m_modified = false;
    QString m_path;
};
