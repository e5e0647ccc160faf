/*
 * Builds the list of symbols from a catalogue through XML parser callbacks and finds them by name
 * and kind. An Item start creates the symbol under construction, its child elements fill it, and
 * the Item end moves it into the list. The element name noted at a start tag tells the text
 * callback which field to fill. The colour tables have to load before the catalogue, because
 * colour tokens are resolved as they are read.
 */
#include "enc/S52Symbols.h"

#include "enc/PresLib.h"
#include "foundation/HelperFiles.h"

#include <cstring>
#include <cwchar>

namespace {

bool IsElementSym(const QString& name, const char* what)
{
    return name.compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

int16_t ReadShortSym(const SaxAttributes& attributes, const char* name)
{
    const std::wstring w = attributes.value(QLatin1String(name)).toStdWString();
    // A missing or non-numeric attribute gives 0; the value is then narrowed to 16 bits.
    return static_cast<int16_t>(std::wcstol(w.c_str(), nullptr, 10));
}

char FirstByteSym(const QString& text, char fallback)
{
    const QByteArray a = text.toLatin1();
    return a.isEmpty() ? fallback : a[0];
}

} // namespace

COLORREF CS52Symbol::GetColor(char letter) const
{
    // The first entry for a letter wins, and a letter that is not listed gives 0.
    for (const auto& [l, c] : colors)
        if (l == letter)
            return c;
    return 0;
}

int CS52Symbols::Load(const QString& path, const QString& folder)
{
    // Destroys the symbols of an earlier load, so pointers from Find do not outlive this call,
    // even when the load then fails.
    m_symbols.clear();
    m_symbol.reset();
    m_expected.clear();
    m_colorLetter = 0;
    QString dir = folder;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // An empty folder means the preslib location; otherwise the slash added above joins folder and
    // name.
    const auto file = [&dir](const QString& name) { return dir.isEmpty() ? PresLibFile(name) : dir + name; };
    m_colorTables = std::make_unique<CS52ColorTables>();
    if (m_colorTables->Load(file(QStringLiteral("S52ColorTables.xml"))) != 0)
        return Fail(m_colorTables->Error());
    return ParseCatalogue(path);
}

CS52Symbol* CS52Symbols::Find(const char* name, bool lineType, bool fillType) const
{
    if (!name)
        return nullptr;
    const size_t n = std::strlen(name);
    for (const auto& s : m_symbols)
        if (s->lineType == lineType && s->fillType == fillType && s->name.size() == n &&
            std::memcmp(s->name.data(), name, n) == 0)
            return s.get();
    return nullptr;
}

void CS52Symbols::OnStartElement(const QString& name, SaxAttributes attributes)
{
    if (IsElementSym(name, "Item")) {
        m_symbol = std::make_unique<CS52Symbol>();
        m_symbol->lineType = attributes.value(QStringLiteral("IsLineType")) == QLatin1String("1");
        m_symbol->fillType = attributes.value(QStringLiteral("IsFillType")) == QLatin1String("1");
        return;
    }
    // Elements outside an Item are ignored.
    if (!m_symbol)
        return;
    if (IsElementSym(name, "Pivot")) {
        m_symbol->pivotX = ReadShortSym(attributes, "X");
        m_symbol->pivotY = ReadShortSym(attributes, "Y");
    } else if (IsElementSym(name, "Offset")) {
        m_symbol->offsetX = ReadShortSym(attributes, "X");
        m_symbol->offsetY = ReadShortSym(attributes, "Y");
    } else if (IsElementSym(name, "Size")) {
        m_symbol->sizeX = ReadShortSym(attributes, "X");
        m_symbol->sizeY = ReadShortSym(attributes, "Y");
    } else if (IsElementSym(name, "Distance")) {
        m_symbol->minDistance = ReadShortSym(attributes, "Min");
        m_symbol->maxDistance = ReadShortSym(attributes, "Max");
    } else if (IsElementSym(name, "Color")) {
        // Without a Ref attribute the letter of the previous colour stays in force. The token
        // arrives later as text, so the letter is held until then.
        m_colorLetter = FirstByteSym(attributes.value(QStringLiteral("Ref")), m_colorLetter);
        m_expected = name;
    } else {
        m_expected = name;
    }
}

void CS52Symbols::OnEndElement(const QString& name)
{
    // Cleared at each end tag, so the white space between elements is not taken for a value.
    m_expected.clear();
    if (IsElementSym(name, "Item") && m_symbol)
        m_symbols.push_back(std::move(m_symbol));
}

void CS52Symbols::OnCharacters(const QString& text)
{
    if (!m_symbol || m_expected.isEmpty())
        return;
    if (IsElementSym(m_expected, "Name")) {
        m_symbol->name = text.toLatin1().toStdString();
    } else if (IsElementSym(m_expected, "Type")) {
        m_symbol->type = FirstByteSym(text, m_symbol->type);
    } else if (IsElementSym(m_expected, "Patt")) {
        m_symbol->pattern = FirstByteSym(text, m_symbol->pattern);
    } else if (IsElementSym(m_expected, "Scaled")) {
        m_symbol->scaled = text != QLatin1String("0");
    } else if (IsElementSym(m_expected, "Instruction")) {
        // Strings are kept in document order, which the drawing code depends on.
        if (!text.isEmpty())
            m_symbol->instructions.push_back(text.toLatin1().toStdString());
    } else if (IsElementSym(m_expected, "Color")) {
        const std::string token = text.toLatin1().toStdString();
        // The colour is fixed at load time; the token is stored beside it under the same letter.
        m_symbol->colors.emplace_back(m_colorLetter, m_colorTables ? m_colorTables->GetColor(token.c_str()) : 0);
        m_symbol->colorTokens.emplace_back(m_colorLetter, token);
    }
}
