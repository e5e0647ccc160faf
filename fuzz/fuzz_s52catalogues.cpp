// Fuzz target: the chart presentation library catalogues from arbitrary bytes. The input is
// every one of the five files of a catalogue folder at once, so each reader sees every input:
// colours, S-57 object classes and attributes, symbols (with their colour file) and look-up
// tables (with their two acronym files). Whatever is read must be found again by name. The same
// bytes are also the drawing of a chart: instructions (split at ";") run on a point, a line and an
// area, a TE text format, and a symbol's vector and raster descriptions, drawn off-screen.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "canvas/Canvas.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolyline.h"
#include "canvas/ViewPort.h"
#include "enc/S52.h"
#include "enc/S52Rules.h"

#include <QImage>
#include <memory>
#include <string>
#include "enc/S52ColorTables.h"
#include "enc/S52Symbols.h"
#include "enc/S57Catalogues.h"
#include "enc/S57LookUpTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const char* names[] = {"S52ColorTables.xml", "S57ObjectClasses.xml", "S57Attributes.xml", "S52Symbols.xml",
                           "S52LookUpTables.xml"};
    QString paths[5];
    for (int i = 0; i < 5; ++i)
        paths[i] = bvfuzz::WriteScratch(names[i], data, size);
    const QString folder = bvfuzz::ScratchFolder();

    CS52ColorTables colors;
    if (colors.Load(paths[0]) == 0)
        for (const auto& c : colors.GetTable("DAY")->Colors()) {
            BV_FUZZ_CHECK((c->rgb >> 24) == 0);
            (void)colors.GetColor(c->token.c_str());
        }

    CS57Classes classes;
    if (classes.Load(paths[1]) == 0)
        for (const auto& [acronym, record] : classes.Records())
            if (acronym.find('\0') == std::string::npos)
                BV_FUZZ_CHECK(classes.Find(acronym.c_str()) == &record->code);
    CS57Attributes attributes;
    if (attributes.Load(paths[2]) == 0)
        for (const auto& [acronym, record] : attributes.Records())
            if (acronym.find('\0') == std::string::npos)
                BV_FUZZ_CHECK(attributes.Find(acronym.c_str()) == record.get());

    CS52Symbols symbols;
    if (symbols.Load(paths[3], folder) == 0)
        for (const auto& s : symbols.Symbols()) {
            if (s->name.find('\0') != std::string::npos)
                continue;
            const CS52Symbol* found = symbols.Find(s->name.c_str(), s->lineType, s->fillType);
            BV_FUZZ_CHECK(found && found->name == s->name);
            (void)s->GetColor('A');
            (void)s->GetFirstColor();
        }

    CS57LookUpTables lookUps;
    if (lookUps.Load(paths[4], folder) == 0) {
        for (char letter : {'L', 'R', 'S', 'N', 'O'})
            for (const auto& e : lookUps.Table(letter)->Entries()) {
                // A feature carrying the entry's own conditions finds an entry of its class.
                CShapeAttributes feature;
                for (const std::string& condition : e->conditions) {
                    const size_t eq = condition.find('=');
                    if (eq != std::string::npos)
                        feature.AddPair(QString::fromLatin1(condition.substr(0, eq).c_str()),
                                        QString::fromLatin1(condition.substr(eq + 1).c_str()));
                }
                const CS57LookUpEntry* found = lookUps.Table(letter)->Find(e->classCode, &feature);
                BV_FUZZ_CHECK(!found || found->classCode == e->classCode);
            }
    }

    // The drawing. Texts stay off: they need the fonts of a GUI application.
    const std::string text(reinterpret_cast<const char*>(data), size);
    QString formatted;
    if (S52FormatText(text.c_str(), QStringLiteral("12.5"), formatted))
        BV_FUZZ_CHECK(formatted.size() < 4096);
    static CS52* s52 = [] {
        auto* s = new CS52;
        s->showText = false;
        return s;
    }();
    QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0);
    CCanvas canvas;
    canvas.CreateOnBitmap(picture);
    CViewPort view;
    view.SetScreenSize(64, 64);
    view.SetExtent(0, 0, 64, 64);
    view.SetCanvas(&canvas);
    canvas.BeginDraw();
    auto withAttributes = [](CShape* shape) {
        auto* list = new CShapeAttributes;
        for (const char* code : {"75", "87", "88", "116", "117", "136", "137", "171", "179", "187"})
            list->AddPair(QString::fromLatin1(code), QStringLiteral("3"));
        shape->SetAttributes(list);
        return std::unique_ptr<CShape>(shape);
    };
    auto point = withAttributes(new CShapePoint(32, 32, 0));
    auto* line = new CShapePolyline;
    line->AddVertex(new CShapeVertex(-10, 5));
    line->AddVertex(new CShapeVertex(70, 60));
    auto lineFeature = withAttributes(line);
    auto* area = new CShapePolygon;
    for (const auto& [x, y] : {std::pair{5.0, 5.0}, {60.0, 5.0}, {60.0, 60.0}, {5.0, 60.0}})
        area->AddVertexToRing(new CShapeVertex(x, y), 0);
    auto areaFeature = withAttributes(area);
    for (CShape* feature : {point.get(), lineFeature.get(), areaFeature.get()})
        s52->RunInstructions(feature, &view, text.c_str());
    CS52Symbol symbol;
    symbol.colors = {{'A', 0x0000FF}};
    symbol.colorTokens = {{'A', "CHBLK"}};
    symbol.instructions = {text};
    symbol.pivotX = symbol.pivotY = 32;
    symbol.rotation = 30;
    s52->DrawVectorSymbol(&canvas, &symbol, 32, 32, 1.0f);
    symbol.type = 'R';
    symbol.sizeX = static_cast<int16_t>(size % 40);
    symbol.sizeY = static_cast<int16_t>(size % 23);
    s52->DrawRasterSymbol(&canvas, &symbol, 32, 32);
    canvas.EndDraw();
    return 0;
}
