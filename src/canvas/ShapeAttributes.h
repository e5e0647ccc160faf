#pragma once
// Name/value pairs that a map file gives its objects. Names need not be unique; look-ups return the
// first match.
#include <QString>
#include <cstdint>
#include <vector>

struct CShapeAttribute {
    CShapeAttribute(const QString& name, const QString& value) : name(name), value(value) {}
    CShapeAttribute(const QString& name, long value);
    CShapeAttribute(const QString& name, int value) : CShapeAttribute(name, static_cast<long>(value)) {}
    CShapeAttribute(const QString& name, double value);
    CShapeAttribute(const QString& name, const QChar* text);

    QString name;
    QString value;
};

class CShapeAttributes {
public:
    CShapeAttributes() = default;
    virtual ~CShapeAttributes();
    CShapeAttributes(const CShapeAttributes&) = delete;
    CShapeAttributes& operator=(const CShapeAttributes&) = delete;

    // Appends copies of the other list's pairs.
    virtual void AppendCopies(CShapeAttributes* other);

    void Add(CShapeAttribute* pair);
    void AddPair(const QString& name, const QString& value);
    // printf-style value, at most 2047 characters kept.
    void AddFormatted(const QString& name, const char* format, ...);
    CShapeAttribute* Find(const QString& name) const;
    CShapeAttribute* FindByNumber(const long& number) const;
    CShapeAttribute* GetFirst();
    CShapeAttribute* GetNext();
    CShapeAttributes* Clone() const;
    size_t GetCount() const { return m_pairs.size(); }

private:
    std::vector<CShapeAttribute*> m_pairs;
    uint32_t m_cursor = 0;
};
