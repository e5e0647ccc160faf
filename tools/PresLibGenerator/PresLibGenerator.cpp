// Writes the chart presentation library catalogues from the S-52 DAI exchange file and the S-57
// object class and attribute tables:
//   S52ColorTables.xml   every colour table of the DAI (COLS/CCIE records), in file order
//   S52Symbols.xml       symbols (SYMB), line styles (LNST) and area patterns (PATT), in file order
//   S52LookUpTables.xml  every look-up record (LUPT) of the five tables, in file order
//   S57ObjectClasses.xml, S57Attributes.xml   acronym -> code tables
//   COPYING.txt          the licence notice of the DAI file, which also heads every XML file.
// Usage: PresLibGenerator --dai S52RAZDS.RLE --classes s57objectclasses.csv
//                         --attributes s57attributes.csv --out <folder>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// ASCII unit separator, which ends or divides the subfields inside a DAI field; SplitUnits and
// FirstUnit both cut on it.
constexpr char kUnit = '\x1f';

// An empty file and an unreadable one both give an empty string, so callers must test *ok. The
// file is opened without text translation, so carriage returns survive and the parsers below drop
// them.
std::string ReadAll(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    if (!*ok)
        return {};
    const QByteArray data = f.readAll();
    // Passing the length explicitly keeps data after an embedded NUL byte.
    return std::string(data.constData(), static_cast<size_t>(data.size()));
}

// Element text or attribute value: the markup characters as entities, bytes above 0x7F taken as
// Latin-1 and written as character references, other control characters dropped.
std::string Esc(const std::string& s)
{
    std::string out;
    out.reserve(s.size() + 8);
    // The loop variable has to be unsigned: where plain char is signed, a byte such as 0xE9 would
    // be negative, fail both range tests below and vanish.
    for (unsigned char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            if (c >= 0x80) {
                char buf[16];
                // Byte 0xE9 becomes "&#xE9;", so escaped text is pure ASCII and agrees with the
                // UTF-8 declaration in the header.
                std::snprintf(buf, sizeof buf, "&#x%X;", c);
                out += buf;
            } else if (c >= 0x20 || c == '\t') {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

// Treats the separator as a terminator: "a", separator, "b", separator gives two parts, not three.
// Empty parts between separators are kept, so positions still identify subfields; empty content
// gives an empty vector.
std::vector<std::string> SplitUnits(const std::string& content)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : content) {
        if (c == kUnit) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // A last part without its closing separator still counts.
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

// Text before the first separator, or the whole content if there is none. This strips the
// terminator from single-valued fields.
std::string FirstUnit(const std::string& content)
{
    const size_t p = content.find(kUnit);
    return p == std::string::npos ? content : content.substr(0, p);
}

// Guards against std::string::substr throwing when pos lies beyond the end. A field shorter than
// its layout therefore yields empty strings, which Num turns into "0".
std::string Sub(const std::string& s, size_t pos, size_t len)
{
    return pos < s.size() ? s.substr(pos, len) : std::string();
}

// A fixed-width decimal field as a plain number ("00108" -> "108", "-0012" -> "-12").
std::string Num(const std::string& s)
{
    // Base 10 is explicit so that leading zeros are not read as octal. Parsing stops at the first
    // non-digit, and empty or non-numeric text gives 0.
    return std::to_string(std::strtol(s.c_str(), nullptr, 10));
}

// One line of a record: its four-character tag and everything from column 9 on, separators
// included.
struct SField {
    std::string tag;
    std::string content;
};

// Collects a whole XML document in memory; main writes it to disk only once it is complete.
struct SOut {
    std::string text;
    void Line(const std::string& s) { text += s; text += '\n'; }
};

// Replaces an existing file. The flush is part of the result because QFile buffers writes, so an
// error such as a full disk may only show up there.
bool WriteFile(const QString& path, const std::string& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) && f.flush();
}

// Returns the XML declaration, the notice as a comment and the opening root tag; the caller must
// append the matching closing tag. The notice has to end in a newline so that "-->" starts its own
// line.
std::string Header(const std::string& root, const std::string& notice)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--\n";
    std::string n = notice;
    // XML forbids "--" inside a comment. Each pass restarts from the beginning because a
    // replacement can leave another pair: "----" becomes "- --", then "- - ". Every step removes
    // one hyphen, so the loop ends.
    for (size_t p; (p = n.find("--")) != std::string::npos;)
        n.replace(p, 2, "- ");
    s += n;
    s += "-->\n<" + root + ">\n";
    return s;
}

// One record of the DAI: the fields between "0001" and "****".
using Record = std::vector<SField>;

// Walks the text line by line and appends to *records and *notice. A record is stored only when
// its "****" line is reached, and fields outside a record are ignored.
void ParseDai(const std::string& text, std::vector<Record>* records, std::string* notice)
{
    Record cur;
    bool inRecord = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        // This may step past the end when the last line has no newline; the loop condition then
        // stops the scan.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // Tested before the tag, so a comment line is never stored as a field. Only those ahead of
        // the first record form the notice, without their semicolon; later ones are skipped.
        if (line[0] == ';') {
            if (!inRecord && records->empty())
                *notice += line.substr(1) + "\n";
            continue;
        }
        const std::string tag = line.substr(0, 4);
        if (tag == "0001") {
            cur.clear();
            inRecord = true;
        } else if (tag == "****") {
            if (inRecord)
                records->push_back(cur);
            inRecord = false;
        } else if (inRecord && line.size() >= 9) {
            // Columns 0-3 hold the tag, columns 4-8 are skipped and the content starts at column
            // 9. A line of exactly nine characters gives a field with empty content.
            cur.push_back({tag, line.substr(9)});
        }
    }
}

// The first field's tag decides the kind of record, here and in the two other record writers, so
// field order within a record matters.
void WriteColors(const std::vector<Record>& records, SOut* out)
{
    for (const Record& r : records) {
        if (r.empty() || r[0].tag != "COLS")
            continue;
        // The table name follows ten skipped characters and runs to the first separator.
        out->Line(" <ColorTable Name=\"" + Esc(FirstUnit(Sub(r[0].content, 10, std::string::npos))) + "\">");
        for (const SField& f : r) {
            if (f.tag != "CCIE")
                continue;
            // A colour is a five-character token directly followed by separated values:
            // "CHBLK0.28", "0.31" and "0.00" give the name CHBLK and three coordinates. They are
            // copied as text, so no precision is lost, and an entry with fewer than three is left
            // out.
            const std::string token = Sub(f.content, 0, 5);
            const std::vector<std::string> u = SplitUnits(Sub(f.content, 5, std::string::npos));
            if (u.size() < 3)
                continue;
            out->Line("  <Color Name=\"" + Esc(token) + "\" X=\"" + Esc(u[0]) + "\" Y=\"" + Esc(u[1]) + "\" L=\"" +
                      Esc(u[2]) + "\" />");
        }
        out->Line(" </ColorTable>");
    }
}

// References are packed in groups of six, one letter and a five-character colour token:
// "ACHBLKBCHGRD" gives A for CHBLK and B for CHGRD. Writing the bound as i + 6 avoids unsigned
// underflow on short input, and an incomplete last group is ignored.
void WriteColorRefs(const std::string& content, SOut* out)
{
    const std::string refs = FirstUnit(content);
    for (size_t i = 0; i + 6 <= refs.size(); i += 6)
        out->Line("  <Color Ref=\"" + Esc(refs.substr(i, 1)) + "\">" + Esc(refs.substr(i + 1, 5)) + "</Color>");
}

// The values need no Esc because Num returns only digits and perhaps a minus sign.
void WritePair(SOut* out, const char* name, const char* a, const std::string& va, const char* b, const std::string& vb)
{
    out->Line(std::string("  <") + name + " " + a + "=\"" + Num(va) + "\" " + b + "=\"" + Num(vb) + "\" />");
}

// Writes one Item per matching record, with its children in the order of the record's fields. The
// three definition fields use different column layouts but produce the same Name, Type, Pivot,
// Size and Offset elements.
void WriteSymbols(const std::vector<Record>& records, SOut* out)
{
    for (const Record& r : records) {
        if (r.empty())
            continue;
        const std::string& kind = r[0].tag;
        if (kind != "SYMB" && kind != "LNST" && kind != "PATT")
            continue;
        std::string item = " <Item IsLineType=\"";
        item += kind == "LNST" ? '1' : '0';
        item += "\" IsFillType=\"";
        item += kind == "PATT" ? '1' : '0';
        item += "\">";
        out->Line(item);
        for (const SField& f : r) {
            const std::string c = FirstUnit(f.content);
            if (f.tag == "SYMD") {
                out->Line("  <Name>" + Esc(Sub(c, 0, 8)) + "</Name>");
                out->Line("  <Type>" + Esc(Sub(c, 8, 1)) + "</Type>");
                // Five-character numbers start at column 9, after the name and the type letter:
                // "ACHARE02V0075000800" gives a pivot of X 750 and Y 800.
                WritePair(out, "Pivot", "X", Sub(c, 9, 5), "Y", Sub(c, 14, 5));
                WritePair(out, "Size", "X", Sub(c, 19, 5), "Y", Sub(c, 24, 5));
                WritePair(out, "Offset", "X", Sub(c, 29, 5), "Y", Sub(c, 34, 5));
            } else if (f.tag == "LIND") {
                out->Line("  <Name>" + Esc(Sub(c, 0, 8)) + "</Name>");
                // This layout has no type letter, so V is supplied here and every number sits one
                // column earlier than in SYMD.
                out->Line("  <Type>V</Type>");
                WritePair(out, "Pivot", "X", Sub(c, 8, 5), "Y", Sub(c, 13, 5));
                WritePair(out, "Size", "X", Sub(c, 18, 5), "Y", Sub(c, 23, 5));
                WritePair(out, "Offset", "X", Sub(c, 28, 5), "Y", Sub(c, 33, 5));
            } else if (f.tag == "PATD") {
                out->Line("  <Name>" + Esc(Sub(c, 0, 8)) + "</Name>");
                out->Line("  <Type>" + Esc(Sub(c, 8, 1)) + "</Type>");
                out->Line("  <Patt>" + Esc(Sub(c, 9, 3)) + "</Patt>");
                std::string scaled = "  <Scaled>";
                // Only an exact "SCL" counts as scaled; other or missing text gives 0.
                scaled += Sub(c, 12, 3) == "SCL" ? '1' : '0';
                scaled += "</Scaled>";
                out->Line(scaled);
                // The pattern name, type and two three-character codes fill columns 0-14, so the
                // distances start at 15 and push the pivot to 25.
                WritePair(out, "Distance", "Min", Sub(c, 15, 5), "Max", Sub(c, 20, 5));
                WritePair(out, "Pivot", "X", Sub(c, 25, 5), "Y", Sub(c, 30, 5));
                WritePair(out, "Size", "X", Sub(c, 35, 5), "Y", Sub(c, 40, 5));
                WritePair(out, "Offset", "X", Sub(c, 45, 5), "Y", Sub(c, 50, 5));
            } else if (f.tag == "SCRF" || f.tag == "LCRF" || f.tag == "PCRF") {
                // Passes the raw content, since WriteColorRefs cuts at the separator itself.
                WriteColorRefs(f.content, out);
            } else if (f.tag == "SVCT" || f.tag == "LVCT" || f.tag == "PVCT" || f.tag == "SBTM" || f.tag == "PBTM") {
                // Each non-empty field becomes its own element, so a drawing spread over several
                // fields keeps its sequence and is not joined here.
                if (!c.empty())
                    out->Line("  <Instruction>" + Esc(c) + "</Instruction>");
            }
        }
        out->Line(" </Item>");
    }
}

void WriteLookUps(const std::vector<Record>& records, SOut* out)
{
    for (const Record& r : records) {
        if (r.empty() || r[0].tag != "LUPT")
            continue;
        const std::string c = FirstUnit(r[0].content);
        out->Line(" <Item>");
        // Header layout: class in columns 10-15, priority in 17-21, table name from 23 to the
        // first separator; columns 0-9, 16 and 22 are skipped.
        out->Line("  <Table>" + Esc(Sub(c, 23, std::string::npos)) + "</Table>");
        out->Line("  <Class>" + Esc(Sub(c, 10, 6)) + "</Class>");
        out->Line("  <DisplayPrio>" + Num(Sub(c, 17, 5)) + "</DisplayPrio>");
        for (const SField& f : r) {
            if (f.tag == "INST") {
                out->Line("  <Instructions>" + Esc(FirstUnit(f.content)) + "</Instructions>");
            } else if (f.tag == "ATTC") {
                // One field can hold several attribute conditions. Units that are empty or all
                // spaces are dropped, so a record without conditions gets no Attribute element.
                for (const std::string& a : SplitUnits(f.content))
                    if (!a.empty() && a.find_first_not_of(' ') != std::string::npos)
                        out->Line("  <Attribute>" + Esc(a) + "</Attribute>");
            }
        }
        out->Line(" </Item>");
    }
}

// One CSV line split into fields; quotes group commas and "" is a quote.
std::vector<std::string> CsvFields(const std::string& line)
{
    // Starting with one field keeps fields.back() valid and makes the count one more than the
    // number of unquoted commas: "a,,b" gives three fields, the middle one empty.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Must come before the single-quote test, or the first half of a doubled quote would
            // close the field. The input "a ""b"", c",1 gives the fields a "b", c and 1.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

// The first line is dropped as the column header. Lines are cut at each newline before quotes are
// looked at, so a quoted field has to stay on one line.
std::vector<std::vector<std::string>> CsvRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    size_t pos = 0;
    bool header = true;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (header) {
            header = false;
            continue;
        }
        // Blank lines are skipped, including those left with only a carriage return or spaces.
        if (line.find_first_not_of("\r ") == std::string::npos)
            continue;
        rows.push_back(CsvFields(line));
    }
    return rows;
}

// Returns the exit code 1 so that main can report and leave in one statement; wrong usage gives 2
// instead.
int Fail(const char* what, const QString& path)
{
    std::fprintf(stderr, "PresLibGenerator: %s %s\n", what, qPrintable(path));
    return 1;
}

} // namespace

// Reads all three inputs before creating the output folder, so an unreadable input leaves nothing
// behind. A write that fails later leaves the files already written in place.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString dai, classes, attributes, outDir;
    const QStringList args = app.arguments();
    // Arguments are taken in pairs. An unknown option is skipped with its value, a repeated one
    // takes the last value, and a final option without a value is ignored, which the check below
    // reports if it was needed.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--dai"))
            dai = args[i + 1];
        else if (args[i] == QLatin1String("--classes"))
            classes = args[i + 1];
        else if (args[i] == QLatin1String("--attributes"))
            attributes = args[i + 1];
        else if (args[i] == QLatin1String("--out"))
            outDir = args[i + 1];
    }
    if (dai.isEmpty() || classes.isEmpty() || attributes.isEmpty() || outDir.isEmpty()) {
        std::fprintf(stderr, "usage: PresLibGenerator --dai F --classes F --attributes F --out DIR\n");
        return 2;
    }
    bool ok = false;
    const std::string daiText = ReadAll(dai, &ok);
    if (!ok)
        return Fail("cannot read", dai);
    const std::string classText = ReadAll(classes, &ok);
    if (!ok)
        return Fail("cannot read", classes);
    const std::string attributeText = ReadAll(attributes, &ok);
    if (!ok)
        return Fail("cannot read", attributes);
    // Also succeeds when the folder already exists.
    if (!QDir().mkpath(outDir))
        return Fail("cannot create", outDir);

    std::vector<Record> records;
    std::string daiNotice;
    ParseDai(daiText, &records, &daiNotice);
    // Only the file name goes in, not the local path. The text ends in a newline even when the DAI
    // file has no notice, as Header needs.
    const std::string notice = "Generated from the S-52 presentation library exchange file " +
                               QFileInfo(dai).fileName().toStdString() +
                               " and the S-57 object class and attribute tables.\nLicence of the source data:\n" +
                               daiNotice;

    // Ties an output name and root element to its writer. A further catalogue made from DAI
    // records needs only a function of this signature and a row in the table.
    struct SFile {
        const char* name;
        const char* root;
        void (*write)(const std::vector<Record>&, SOut*);
    };
    const SFile daiFiles[] = {{"S52ColorTables.xml", "ColorTables", WriteColors},
                              {"S52Symbols.xml", "Symbols", WriteSymbols},
                              {"S52LookUpTables.xml", "LookUpTables", WriteLookUps}};
    const QString dir = outDir + QLatin1Char('/');
    // The root name serves both the opening tag in Header and the closing line, which keeps the
    // two matched.
    for (const SFile& f : daiFiles) {
        SOut out;
        out.text = Header(f.root, notice);
        f.write(records, &out);
        out.Line(std::string("</") + f.root + ">");
        if (!WriteFile(dir + QLatin1String(f.name), out.text))
            return Fail("cannot write", dir + QLatin1String(f.name));
    }

    SOut cls;
    cls.text = Header("ObjectClasses", notice);
    // The columns are code, description, acronym, so the row 42,Depth area,DEPARE gives Id 42,
    // Name DEPARE and Description "Depth area". Rows with fewer than three fields are skipped.
    for (const auto& row : CsvRows(classText)) {
        if (row.size() < 3)
            continue;
        cls.Line(" <Class>");
        cls.Line("  <Id>" + Esc(row[0]) + "</Id>");
        cls.Line("  <Name>" + Esc(row[2]) + "</Name>");
        cls.Line("  <Description>" + Esc(row[1]) + "</Description>");
        cls.Line(" </Class>");
    }
    cls.Line("</ObjectClasses>");
    if (!WriteFile(dir + QLatin1String("S57ObjectClasses.xml"), cls.text))
        return Fail("cannot write", dir + QLatin1String("S57ObjectClasses.xml"));

    SOut att;
    att.text = Header("Attributes", notice);
    for (const auto& row : CsvRows(attributeText)) {
        if (row.size() < 3)
            continue;
        att.Line(" <Attribute>");
        att.Line("  <Id>" + Esc(row[0]) + "</Id>");
        att.Line("  <Name>" + Esc(row[2]) + "</Name>");
        att.Line("  <Description>" + Esc(row[1]) + "</Description>");
        // The fourth and fifth columns are optional; their elements are left out when the column
        // is absent or empty.
        if (row.size() > 3 && !row[3].empty())
            att.Line("  <Type>" + Esc(row[3]) + "</Type>");
        if (row.size() > 4 && !row[4].empty())
            att.Line("  <Class>" + Esc(row[4]) + "</Class>");
        att.Line(" </Attribute>");
    }
    att.Line("</Attributes>");
    if (!WriteFile(dir + QLatin1String("S57Attributes.xml"), att.text))
        return Fail("cannot write", dir + QLatin1String("S57Attributes.xml"));

    // Takes the notice as it stands, without the hyphen replacement that Header makes for XML.
    if (!WriteFile(dir + QLatin1String("COPYING.txt"), notice))
        return Fail("cannot write", dir + QLatin1String("COPYING.txt"));
    return 0;
}
