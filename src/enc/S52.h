#pragma once
// The chart presentation library: draws the features of an S-57 chart layer with S-52 symbology.
// Load reads the five catalogues once; DrawLayer turns every feature into the instructions of its
// look-up entry, orders them by display priority (a stable order, so equal keys keep the layer's
// order and a redraw looks the same) and executes them on the view's canvas. The conditional
// procedures compute further instructions from the attributes, the display settings and the other
// features of the layer.
#include "enc/S52ColorTables.h"
#include "enc/S52Symbols.h"
#include "enc/S57Catalogues.h"
#include "enc/S57LookUpTables.h"
#include "map/MapContext.h"

#include <QPainterPath>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CCanvas;
class CLayer;
class CShape;
class CShapePoint;
class CViewPort;

class CS52 : public IS52Renderer {
public:
    struct SDrawItem {
        std::string text;
        CShape* feature = nullptr;
        int key = 0;
    };

    CS52();
    ~CS52() override;
    CS52(const CS52&) = delete;
    CS52& operator=(const CS52&) = delete;

    // Reads the catalogues from the folder (the presentation-library folder when empty): true when
    // all five were read. The first catalogue that fails ends the load.
    bool Load(const QString& folder = QString());
    bool IsLoaded() const { return m_loaded; }
    // Which catalogue file the last Load could not read and why (the file, line, column and the
    // reason); empty after a load that succeeded.
    const QString& LoadError() const { return m_loadError; }

    void DrawLayer(CLayer* layer, CViewPort* view) override;
    QString ObjectClassAcronym(int code) override;
    QString AttributeAcronym(int code) override;
    int AddDrawItems(CShape* feature, int geometryOffset);
    void ClearDrawList() { m_drawList.clear(); }
    const std::vector<SDrawItem>& DrawList() const { return m_drawList; }

    void RunInstructions(CShape* feature, CViewPort* view, const char* text);
    void ExecuteInstruction(CShape* feature, CViewPort* view, const char* instruction);

    bool GetAttributeInt(CShape* feature, const char* acronym, unsigned long& out) const;
    bool GetAttributeDouble(CShape* feature, const char* acronym, double& out) const;
    bool GetAttributeString(CShape* feature, const char* acronym, QString& out) const;

    // Colour tables: "DAY" (the default), "DUSK" or "NIGHT"; false, with the table unchanged, for a
    // name the colour catalogue does not hold. Symbol colours follow the table.
    bool SetColorTable(const char* name);
    const std::string& ColorTableName() const { return m_colorTableName; }
    COLORREF GetColor(const char* token) const;

    // The display settings; replaced from the configuration's "ecdis" section at each DrawLayer
    // when the map context has a configuration.
    double shallowContour = 2.0;
    double safetyContour = 30.0;
    double deepContour = 30.0;
    bool showText = true;
    bool showSoundings = false;
    bool showSymbols = true;
    bool showSymbolsSimplified = false;

    // The view's width on the ground in metres, from which the display scale value is made. By
    // default the chart view's own measure; a plain viewport counts its world width as metres.
    std::function<double(CViewPort*)> viewWidthMeters;

    // Drawing routines, public for the tests that draw one symbol or one instruction.
    void DrawVectorSymbol(CCanvas* canvas, CS52Symbol* symbol, float x, float y, float scale);
    void DrawRasterSymbol(CCanvas* canvas, CS52Symbol* symbol, float x, float y);
    // A symbol point in screen pixels for a symbol drawn with its pivot at (cx, cy).
    static void TransformSymbolPoint(const CS52Symbol& symbol, float& x, float& y, float scale, float cx, float cy);
    void SoundingFigures(double depth, std::string& out) const;
    void IsolatedDanger(CShape* feature, CViewPort* view, double depth, std::string& out);
    bool IsOnFloatingObject(double x, double y);

    CS52Symbols& Symbols() { return *m_symbols; }
    CS57LookUpTables& LookUpTables() { return *m_lookUps; }

private:
    void DrawSymbol(CShape* feature, CViewPort* view, const char* instruction);
    void FillAreaPattern(CShape* feature, CViewPort* view, const char* instruction);
    void FillAreaColor(CShape* feature, CViewPort* view, const char* instruction);
    void DrawLineStyle(CShape* feature, CViewPort* view, COLORREF color, int width, int style);
    void DrawAreaBoundary(CShape* feature, CViewPort* view, COLORREF color, int width);
    void DrawComplexLine(CShape* feature, CViewPort* view, const char* instruction);
    void DrawComplexLineAlong(CShape* line, CViewPort* view, CS52Symbol* symbol);
    void DrawSectorLight(CShape* feature, CViewPort* view, const char* instruction);
    void ShowText(CShape* feature, CViewPort* view, const char* instruction);
    void ShowFormattedText(CShape* feature, CViewPort* view, const char* instruction);
    void DrawText(CShape* feature, CViewPort* view, const QString& text, COLORREF color);
    void ConditionalSymbology(CShape* feature, CViewPort* view, const char* instruction);

    void DepthArea(CShape* feature, CViewPort* view);
    void Lights(CShape* feature, CViewPort* view);
    void Topmark(CShape* feature, CViewPort* view);
    void Soundings(CShape* feature, CViewPort* view);
    void Wreck(CShape* feature, CViewPort* view);
    void Obstruction(CShape* feature, CViewPort* view);

    // The feature's screen position (point, area centroid, line centre); false when it has none or
    // it is off the screen.
    bool FeaturePosition(CShape* feature, CViewPort* view, double& wx, double& wy, float& sx, float& sy) const;
    CS52Symbol* FindSymbol(const char* name, bool lineType, bool fillType);
    COLORREF SymbolColor(const CS52Symbol& symbol, char letter) const;
    const CS57Attribute* FindAttribute(const char* acronym) const;
    void ReadSettings();
    QPainterPath AreaPath(CShape* feature, CViewPort* view) const;

    CLayer* m_layer = nullptr;
    CS52ColorTable* m_colorTable = nullptr;
    std::string m_colorTableName;
    std::unique_ptr<CS57LookUpTables> m_lookUps;
    std::unique_ptr<CS52ColorTables> m_colorTables;
    std::unique_ptr<CS57Classes> m_classes;
    std::unique_ptr<CS57Attributes> m_attributes;
    std::unique_ptr<CS52Symbols> m_symbols;
    std::vector<SDrawItem> m_drawList;
    bool m_loaded = false;
    QString m_loadError;
    // Symbols by name and kind, filled as they are asked for (null for a name the catalogue lacks).
    std::unordered_map<std::string, CS52Symbol*> m_symbolCache;
};
