// Fuzz target: the chart presentation library catalogues from arbitrary bytes. The input is
// every one of the five files of a catalogue folder at once, so each reader sees every input:
// colours, S-57 object classes and attributes, symbols (with their colour file) and look-up
// tables (with their two acronym files). Whatever is read must be found again by name.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "canvas/ShapeAttributes.h"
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
    return 0;
}
