// The XML reading base: any bytes as a file. The file read in parts on threads gives the same
// events, result and error as read in one piece. A file that reads without error is written back
// through the writer (elements, attributes, leaf text) and must read again to the same tree, so
// the reader hands on nothing the writer turns into a broken file. A file in UTF-16 or UTF-32
// that reads holds no surrogate code unit that is not half of a pair in its own encoding (in
// UTF-32 none at all): the writer would give such a unit back as another character.
#include <QStringDecoder>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "FuzzSupport.h"
#include "foundation/FileSax.h"

namespace {

struct Node {
    QString name;
    SaxAttributes attributes;
    QString text;
    std::vector<std::unique_ptr<Node>> children;
};

bool SameTree(const Node& a, const Node& b)
{
    if (a.name != b.name || a.attributes != b.attributes || a.children.size() != b.children.size())
        return false;
    // Text between child elements is not written back.
    if (a.children.empty() && a.text != b.text)
        return false;
    for (size_t i = 0; i < a.children.size(); ++i)
        if (!SameTree(*a.children[i], *b.children[i]))
            return false;
    return true;
}

// Names the writer cannot give back as they were read: too long for it, or "xmlns", which
// would turn an attribute into a namespace declaration.
bool Writable(const Node& n)
{
    if (n.name.size() >= 256)
        return false;
    for (auto it = n.attributes.cbegin(); it != n.attributes.cend(); ++it)
        if (it.key().size() >= 256 || it.key() == QLatin1String("xmlns"))
            return false;
    for (const auto& c : n.children)
        if (!Writable(*c))
            return false;
    return true;
}

// True when a document found to be UTF-16 or UTF-32 by its byte order mark or its first "<"
// holds a surrogate code unit that is not half of a pair (UTF-16), or any such unit (UTF-32).
bool HasLoneSurrogateUnit(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QStringConverter::Encoding> found = QStringConverter::encodingForData(bytes, u'<');
    if (!found)
        return false;
    if (*found == QStringConverter::Utf32 || *found == QStringConverter::Utf32LE || *found == QStringConverter::Utf32BE) {
        const bool big = *found == QStringConverter::Utf32BE;
        for (size_t i = 0; i + 4 <= size; i += 4) {
            const uint32_t c = big ? (uint32_t(data[i]) << 24 | uint32_t(data[i + 1]) << 16 | uint32_t(data[i + 2]) << 8 | data[i + 3])
                                   : (uint32_t(data[i + 3]) << 24 | uint32_t(data[i + 2]) << 16 | uint32_t(data[i + 1]) << 8 | data[i]);
            if (c >= 0xD800 && c <= 0xDFFF)
                return true;
        }
        return false;
    }
    if (*found != QStringConverter::Utf16 && *found != QStringConverter::Utf16LE && *found != QStringConverter::Utf16BE)
        return false;
    const QString text = QStringDecoder(*found).decode(bytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

class CTreeSax : public CFileSax {
public:
    Node root;
    int errors = 0;
    int errorLine = 0;
    int errorColumn = 0;
    QString errorMessage;
    QStringList events;  // every event in order

    void Write(const Node& n)
    {
        if (n.children.empty()) {
            const QByteArray text = n.text.toUtf8();
            if (n.attributes.isEmpty())
                WriteElement(n.name, "%s", text.constData());
            else
                WriteElementAttributes(n.name, n.attributes, "%s", text.constData());
            return;
        }
        if (n.attributes.isEmpty())
            WriteStartElement(n.name);
        else
            WriteStartElementAttributes(n.name, n.attributes);
        for (const auto& c : n.children)
            Write(*c);
        WriteEndElement(n.name);
    }

protected:
    void OnStartElement(const QString& name, SaxAttributes attributes) override
    {
        QString e = QStringLiteral("<") + name;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            e += QLatin1Char(' ') + it.key() + QLatin1Char('=') + it.value();
        events << e;
        auto node = std::make_unique<Node>();
        node->name = name;
        node->attributes = std::move(attributes);
        Node* raw = node.get();
        m_open.back()->children.push_back(std::move(node));
        m_open.push_back(raw);
    }
    void OnEndElement(const QString& name) override
    {
        events << QStringLiteral("/") + name;
        if (m_open.size() > 1)
            m_open.pop_back();
    }
    void OnCharacters(const QString& text) override
    {
        events << QStringLiteral("#") + text;
        m_open.back()->text += text;
    }
    void OnError(const QString& message, int line, int column, int) override
    {
        BV_FUZZ_CHECK(!message.isEmpty());
        ++errors;
        errorMessage = message;
        errorLine = line;
        errorColumn = column;
    }

private:
    std::vector<Node*> m_open{&root};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QString path = bvfuzz::WriteScratch("input.xml", data, size);
    CFileSax::SetParallelParsing(qint64(1) << 30, 0);
    CTreeSax first;
    const int result = first.Parse(path);

    // The same file cut into parts (as a large file is) reads to the same events and error.
    CFileSax::SetParallelParsing(1, size > 0 ? 2 + data[0] % 7 : 2);
    CTreeSax inParts;
    const int partsResult = inParts.Parse(path);
    CFileSax::SetParallelParsing(qint64(1) << 30, 0);
    BV_FUZZ_CHECK(inParts.PartsOfLastParse() >= 1);
    BV_FUZZ_CHECK(partsResult == result);
    BV_FUZZ_CHECK(inParts.events == first.events);
    BV_FUZZ_CHECK(inParts.errors == first.errors && inParts.errorLine == first.errorLine
                  && inParts.errorColumn == first.errorColumn && inParts.errorMessage == first.errorMessage);
    if (result != 0) {
        BV_FUZZ_CHECK(result == -1 && first.errors == 1 && first.errorLine >= 1 && first.errorColumn >= 1);
        return 0;
    }
    BV_FUZZ_CHECK(first.errors == 0);
    BV_FUZZ_CHECK(!HasLoneSurrogateUnit(data, size));
    if (first.root.children.size() != 1 || !Writable(first.root))
        return 0;

    const QString copy = bvfuzz::ScratchFolder() + QStringLiteral("/written.xml");
    CTreeSax writer;
    BV_FUZZ_CHECK(writer.OpenFile(copy) == 0);
    writer.WriteDeclaration(QStringLiteral("UTF-8"));
    writer.Write(*first.root.children.front());
    BV_FUZZ_CHECK(writer.CloseFile() == 0);

    CTreeSax second;
    if (second.Parse(copy) != 0 || !SameTree(first.root, second.root)) {
        std::fprintf(stderr, "written back:\n%s\n", bvfuzz::ReadScratch(copy).constData());
        BV_FUZZ_CHECK(!"the written file reads back as it was read");
    }
    return 0;
}
