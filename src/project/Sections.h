#pragma once
// Survey sections with their channel templates, and their list.
#include <QString>
#include <cstdint>
#include <vector>

#include "project/ObjectList.h"

class CShapeVertex;
class CViewPort;
struct CSectionsSettings;

class CSection {
public:
    CSection() = default;
    CSection(double x1, double y1, double x2, double y2);
    CSection(const CSection&) = delete;
    CSection& operator=(const CSection&) = delete;
    virtual ~CSection();

    void AddVertex(double x, double y);
    void RemoveAllVertices();
    CShapeVertex* GetFirstVertex();
    CShapeVertex* GetNextVertex();
    int GetVertexCount() const { return static_cast<int>(m_vertices.size()); }
    CShapeVertex* GetVertex(int index) const;
    void AddProfilePoint(double distance, double depth);
    void RemoveAllProfilePoints();
    CShapeVertex* GetFirstProfilePoint();
    CShapeVertex* GetNextProfilePoint();
    int GetProfileCount() const { return static_cast<int>(m_profile.size()); }

    double GetCentreX() const;
    double GetCentreY() const;
    double GetLength() const;
    double GetAzimuth() const;
    void Offset(double dx, double dy);
    void MoveTo(const CViewPort* viewport, double sx, double sy);
    void Reverse();
    bool HitTestCentre(const CViewPort* viewport, double sx, double sy) const;
    CShapeVertex* HitTestEndPoint(const CViewPort* viewport, double sx, double sy) const;
    void ExtendBounds(double& minX, double& minY, double& maxX, double& maxY) const;
    bool IsLess(const CSection& other) const;
    // The label drawn along the section: name[azimuth°|back azimuth°].
    QString GetLabel() const;

    CSection* Clone() const;

    // Channel template files (".tpl"): 0, or -1 when the file cannot be opened or written (a
    // file that was there is then left as it was; the reason of a failed save in why).
    int LoadProfile(const QString& path);
    int SaveProfile(const QString& path, QString* why = nullptr) const;
    void FitProfileToLength();

    void Draw(CViewPort* viewport, const CSectionsSettings* settings);

    QString name;
    bool active = false;
    bool visible = true;
    bool selected = false;
    // Windows that show it hold it by this across modal steps and timer ticks.
    CLifetime lifetime;

private:
    std::vector<CShapeVertex*> m_vertices;
    std::vector<CShapeVertex*> m_profile;
    uint32_t m_profileCursor = 0;
    uint32_t m_vertexCursor = 0;
};

class CSections : public TObjectList<CSection> {
public:
    void Add(CSection* section)
    {
        if (section)
            Append(section);
    }
    bool NameExists(const QString& name) const { return NameUsed(name); }
    void SetSelected(const CSection* s) { SetExclusive(s, &CSection::selected); }
    void SetActive(const CSection* s) { SetExclusive(s, &CSection::active); }
    CSection* GetActive() const;
    CSection* AddNew();
    CSection* Duplicate(const CSection* section);
    bool ContainsLine(const CSection* section) const;
    CSection* FindByEndPoint(double distance, double x, double y) const;
    CSection* ActivateNext();
    CSection* ActivatePrevious();
    void Sort();
    void GetBounds(double& minX, double& minY, double& maxX, double& maxY) const;
    CSections* Clone() const;
    void RemoveAll()
    {
        DeleteAll();
        visible = true;
    }
    void Draw(CViewPort* viewport, const CSectionsSettings* settings);

    uint8_t mode = 0;
};
