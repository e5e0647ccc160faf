/*
 * Draws chart features by looking up textual drawing instructions for them. Load reads the five
 * catalogues and has to succeed before a layer is drawn or another colour table chosen. DrawLayer
 * filters the features, queues their instructions with sort keys, then sorts and executes the
 * queue, which holds bare feature pointers and is emptied before the call returns. Attribute
 * values are reached by acronym: the attribute catalogue supplies the code under which a feature
 * stores them.
 */
#include "enc/S52.h"

#include "canvas/Shape.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/Shapes.h"
#include "canvas/ViewPort.h"
#include "enc/PresLib.h"
#include "enc/S52Rules.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "map/ChartView.h"
#include "map/Layer.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

CS52::CS52()
    : m_lookUps(std::make_unique<CS57LookUpTables>()),
      m_colorTables(std::make_unique<CS52ColorTables>()),
      m_classes(std::make_unique<CS57Classes>()),
      m_attributes(std::make_unique<CS57Attributes>()),
      m_symbols(std::make_unique<CS52Symbols>())
{
}

CS52::~CS52()
{
    ClearDrawList();
}

bool CS52::Load(const QString& folder)
{
    ClearDrawList();
    // Reset before any file is read, so a load that fails halfway leaves an object whose DrawLayer
    // returns at once.
    m_colorTable = nullptr;
    m_loaded = false;
    // The cache holds plain pointers to symbols of the catalogue that is about to be loaded again.
    m_symbolCache.clear();
    QString dir = folder;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // With no folder given, each name is resolved by PresLibFile; otherwise the files are taken
    // from that folder alone.
    const auto file = [&dir](const char* name) {
        const QString n = QString::fromLatin1(name);
        return dir.isEmpty() ? PresLibFile(n) : dir + n;
    };
    m_loadError.clear();
    const auto failed = [this](const CS52CatalogueFile& catalogue) {
        m_loadError = catalogue.Error();
        return false;
    };
    if (m_colorTables->Load(file("S52ColorTables.xml")) != 0)
        return failed(*m_colorTables);
    if (m_classes->Load(file("S57ObjectClasses.xml")) != 0)
        return failed(*m_classes);
    if (m_attributes->Load(file("S57Attributes.xml")) != 0)
        return failed(*m_attributes);
    if (m_lookUps->Load(file("S52LookUpTables.xml"), dir) != 0)
        return failed(*m_lookUps);
    if (m_symbols->Load(file("S52Symbols.xml"), dir) != 0)
        return failed(*m_symbols);
    m_colorTable = m_colorTables->GetTable("DAY");
    m_colorTableName = "DAY";
    m_loaded = true;
    return true;
}

bool CS52::SetColorTable(const char* name)
{
    if (!name || !m_loaded)
        return false;
    // The lookup precedes every change, so an unknown name returns false and leaves the current
    // table and the symbol bitmaps as they were.
    CS52ColorTable* table = std::strcmp(name, "DAY") == 0 ? m_colorTables->GetTable("DAY") : m_colorTables->GetNamedTable(name);
    if (!table)
        return false;
    if (m_colorTableName != name) {
        // Raster symbols and patterns were made in the colours of the previous table.
        for (const auto& symbol : m_symbols->Symbols())
            symbol->bitmap.reset();
    }
    m_colorTable = table;
    m_colorTableName = name;
    return true;
}

COLORREF CS52::GetColor(const char* token) const
{
    // Without a table the result is 0, which is black as a COLORREF.
    return m_colorTable ? m_colorTable->GetColor(token) : 0;
}

COLORREF CS52::SymbolColor(const CS52Symbol& symbol, char letter) const
{
    // Under "DAY" the symbol's own colours apply. Under another table the letter is first
    // translated to the symbol's colour token, and a letter without a token gives 0.
    if (m_colorTableName == "DAY" || !m_colorTable)
        return symbol.GetColor(letter);
    for (const auto& [l, token] : symbol.colorTokens)
        if (l == letter)
            return m_colorTable->GetColor(token.c_str());
    return 0;
}

CS52Symbol* CS52::FindSymbol(const char* name, bool lineType, bool fillType)
{
    // The flags form a suffix of exactly two digits, so different requests cannot share a key:
    // "ABC" as a line type gives "ABC10".
    std::string key(name);
    key += lineType ? '1' : '0';
    key += fillType ? '1' : '0';
    auto it = m_symbolCache.find(key);
    if (it != m_symbolCache.end())
        return it->second;
    CS52Symbol* symbol = m_symbols->Find(name, lineType, fillType);
    // The result is stored even when it is null, so a missing symbol is searched for only once.
    m_symbolCache.emplace(std::move(key), symbol);
    return symbol;
}

void CS52::ReadSettings()
{
    CConfiguration* config = MapContext().config;
    // Without a configuration the display options keep the values they have.
    if (!config)
        return;
    CEcdisSettings s;
    config->GetEcdis(s);
    shallowContour = s.depthShallow;
    safetyContour = s.depthSafety;
    deepContour = s.depthDeep;
    showText = s.showText != 0;
    showSoundings = s.showSoundings != 0;
    showSymbols = s.showSymbols != 0;
    showSymbolsSimplified = s.showSymbolsSimplified != 0;
}

void CS52::DrawLayer(CLayer* layer, CViewPort* view)
{
    if (!m_colorTable || !m_loaded)
        return;
    m_layer = layer;
    if (!layer || !view || !layer->shapes)
        return;
    // The view width comes from the installed function if there is one, then from a chart view in
    // metres, and otherwise from the world width.
    double width = 0;
    if (viewWidthMeters)
        width = viewWidthMeters(view);
    else if (auto* chart = dynamic_cast<CChartView*>(view); chart && MapContext().cfg)
        width = chart->GetViewWidthMeters();
    else
        width = view->GetWorldWidth();
    // A width of 5000 gives 20000, the figure each feature's SCAMIN is tested against below.
    const double displayScale = 4.0 * width;
    ReadSettings();

    CShapes* shapes = layer->shapes;
    const std::size_t count = shapes->GetCount();
    for (unsigned i = 0; i < count; ++i) {
        CShape* feature = shapes->GetAt(i);
        if (!feature || !feature->IsVisible(view))
            continue;
        double scamin = 0;
        const bool hasScamin = GetAttributeDouble(feature, "SCAMIN", scamin);
        if (!S52ScaminShows(hasScamin, scamin, displayScale))
            continue;
        int offset = -1;
        switch (feature->GetType()) {
        case CShape::TypePolyline: offset = 1; break;
        case CShape::TypePolygon: offset = 0; break;
        case CShape::TypePoint:
        case CShape::TypeMultiPoint: offset = 2; break;
        default: break;
        }
        if (offset < 0)
            continue;
        // Instructions are only queued here, because the order has to hold across all features and
        // not within one feature at a time.
        AddDrawItems(feature, offset);
    }
    // Stable: features of equal keys keep the layer's order, so a redraw looks the same.
    std::stable_sort(m_drawList.begin(), m_drawList.end(),
                     [](const SDrawItem& a, const SDrawItem& b) { return a.key < b.key; });
    // Executing an instruction must not add to m_drawList, since growth of the vector would
    // invalidate this loop.
    for (const SDrawItem& item : m_drawList)
        ExecuteInstruction(item.feature, view, item.text.c_str());
    ClearDrawList();
}

int CS52::AddDrawItems(CShape* feature, int geometryOffset)
{
    // A feature without an entry adds nothing to the queue; DrawLayer ignores the -1 and goes on.
    const CS57LookUpEntry* entry = m_lookUps->Find(feature, geometryOffset, showSymbolsSimplified);
    if (!entry)
        return -1;
    const std::string& text = entry->instructions;
    std::size_t start = 0;
    while (start <= text.size()) {
        // The not-found value is replaced by the text length, as npos + 1 would wrap to 0 and
        // restart the split for ever. "A;;B" yields the pieces "A" and "B".
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start) {
            std::string piece = text.substr(start, end - start);
            // The key is computed in its own statement because the next one moves the piece away.
            const int key = S52SortKey(geometryOffset, entry->priority, piece);
            m_drawList.push_back({std::move(piece), feature, key});
        }
        start = end + 1;
    }
    return 0;
}

// Executes a list at once and in written order, without the queue and its sort keys. Empty pieces
// are skipped as in AddDrawItems, and each piece is copied to give ExecuteInstruction a terminated
// string.
void CS52::RunInstructions(CShape* feature, CViewPort* view, const char* text)
{
    if (!text || !*text)
        return;
    const char* p = text;
    std::string piece;
    while (*p) {
        const char* end = std::strchr(p, ';');
        const std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (n > 0) {
            piece.assign(p, n);
            ExecuteInstruction(feature, view, piece.c_str());
        }
        if (!end)
            break;
        p = end + 1;
    }
}

QString CS52::ObjectClassAcronym(int code)
{
    const CS57Class* record = m_loaded ? m_classes->FindCode(code) : nullptr;
    return record ? QString::fromStdString(record->acronym) : QString();
}

QString CS52::AttributeAcronym(int code)
{
    // The range is checked before narrowing, since 65537 would otherwise become 1 and find the
    // wrong attribute.
    const CS57Attribute* record = m_loaded && code > 0 && code <= 0xffff ? m_attributes->FindCode(static_cast<uint16_t>(code)) : nullptr;
    return record ? QString::fromStdString(record->acronym) : QString();
}

const CS57Attribute* CS52::FindAttribute(const char* acronym) const
{
    if (!acronym)
        return nullptr;
    return m_attributes->Find(acronym);
}

namespace {

// The shared step of the three getters below. An empty value counts as absent, so they return
// false and leave the caller's variable untouched.
const CShapeAttribute* S52FeaturePair(CShape* feature, const CS57Attribute* attribute)
{
    if (!feature || !attribute)
        return nullptr;
    const CShapeAttributes* list = feature->GetAttributes();
    if (!list)
        return nullptr;
    const CShapeAttribute* pair = list->FindByNumber(attribute->code);
    if (!pair || pair->value.isEmpty())
        return nullptr;
    return pair;
}

} // namespace

bool CS52::GetAttributeInt(CShape* feature, const char* acronym, unsigned long& out) const
{
    const CShapeAttribute* pair = S52FeaturePair(feature, FindAttribute(acronym));
    if (!pair)
        return false;
    const std::wstring w = pair->value.toStdWString();
    // Parsing stops at the first character that is no digit, so "12abc" gives 12. Text without a
    // leading number gives 0 and still returns true.
    out = static_cast<unsigned long>(std::wcstol(w.c_str(), nullptr, 10));
    return true;
}

bool CS52::GetAttributeDouble(CShape* feature, const char* acronym, double& out) const
{
    const CShapeAttribute* pair = S52FeaturePair(feature, FindAttribute(acronym));
    if (!pair)
        return false;
    const std::wstring w = pair->value.toStdWString();
    // As with integers, a value that does not start with a number counts as present and reads as
    // 0.
    out = std::wcstod(w.c_str(), nullptr);
    return true;
}

bool CS52::GetAttributeString(CShape* feature, const char* acronym, QString& out) const
{
    const CShapeAttribute* pair = S52FeaturePair(feature, FindAttribute(acronym));
    if (!pair)
        return false;
    out = pair->value;
    return true;
}
