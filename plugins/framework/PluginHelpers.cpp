/*
 * Turns result codes into messages, reads and edits device parameter strings, splits comma lists
 * and decodes the "ET" depth line. GetParameter and SetParameter both locate a token through
 * FindToken, so they agree on which one a key means, and the two numeric readers build on
 * GetParameter. Floating-point text goes through StrToDoubleC in the parameter and the depth code
 * alike. Only SplitString hands out memory, which the caller gives back with FreeSplitString.
 */
#include "framework/PluginHelpers.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct ErrorEntry {
    int code;
    const char* text;
};

// The link messages; the host's own subsystems keep theirs in their own tables.
constexpr ErrorEntry kErrors[] = {
    {0, "Succes"},
    {10201, "Failed to open the selected serial port because it is already in use."},
    {10202, "Failed to open the selected serial port because it no longer exists."},
    {10203, "Failed to open the selected serial port because creating events failed."},
    {10204, "Failed to open the selected serial port, unknown error."},
    {10205, "Failed to open the serial port because the selected serial port number is invalid."},
    {10210, "Failed to open TCP connection because the creation of the socket failed."},
    {10211, "Failed to open TCP connection because the initialization of WinSock has failed."},
    {10212, "Failed to open TCP connection, timeout while trying to connect to host."},
    {10213, "Failed to open TCP connection, an error has ocurred while setting the socket reuse flag."},
    {10214, "Failed to open TCP connection, an error has ocurred while setting the blocking flag."},
    {10215, "Failed to open TCP connection because the specified hostname could not be resolved."},
    {10216, "Failed to open TCP connection because the specified portnumer is invalid."},
    {10217, "Failed to open TCP connection because the hostname or IP address is missing or invalid."},
    {10218, "Failed to open TCP connection because the host refused it: nothing listens on that port."},
    {10230, "Failed to open UDP connection because the creation of the socket failed."},
    {10231, "Failed to open UDP connection because the initialization of WinSock has failed."},
    {10232, "Failed to open UDP connection, an error has occured whule setting the socket reuse flag."},
    {10233, "Failed to open UDP connection. An error has occured while setting the blocking flag."},
    {10234, "Failed to open UDP connection. Failed to bind socket. The specified port could already be in use."},
    {10235, "Failed to open UDP connection because the specified portnumber is invalid."},
    {10236, "Failed to open UDP connection because the hostname or IP addess is missing or invalid."},
};

// Each character of the result counts as a separator on its own; the text is not matched as a
// whole.
QString Separators(const QString& separators)
{
    return separators.isEmpty() ? QStringLiteral(";") : separators;
}

// The key part of a token: the text before its first "=", without surrounding spaces; the whole
// token when it has no "=".
QStringView TokenKey(QStringView token)
{
    const qsizetype eq = token.indexOf(QLatin1Char('='));
    return (eq >= 0 ? token.left(eq) : token).trimmed();
}

// Finds the first token whose key is exactly key. Returns its start and length in the string.
bool FindToken(const QString& parameters, const QString& key, const QString& separators,
               qsizetype& start, qsizetype& length)
{
    const qsizetype n = parameters.size();
    qsizetype i = 0;
    while (i < n) {
        // Runs of separators are skipped here, so "A=1;;B=2" has two tokens and no empty one
        // between them.
        while (i < n && separators.contains(parameters.at(i)))
            ++i;
        const qsizetype begin = i;
        while (i < n && !separators.contains(parameters.at(i)))
            ++i;
        // Nothing but separators was left, so there is no further token to compare.
        if (i == begin)
            break;
        const QStringView token = QStringView(parameters).mid(begin, i - begin);
        // The span handed back covers the whole token with its inner spaces but without
        // separators, so SetParameter can replace it in place.
        if (TokenKey(token) == QStringView(key).trimmed()) {
            start = begin;
            length = i - begin;
            return true;
        }
    }
    return false;
}

// Copies exactly count characters without looking for the end of the line, so the caller must have
// checked that position + count lies within it. With npos the field runs to the end of the line.
double NumberAt(const char* line, std::size_t position, std::size_t count)
{
    std::string field(line + position, count == std::string::npos ? std::strlen(line + position) : count);
    return StrToDoubleC(field.c_str());
}

} // namespace

// A linear search through the table; text is overwritten in either case, so its old content never
// survives.
QString& GetErrorText(int code, QString& text)
{
    for (const ErrorEntry& e : kErrors) {
        if (e.code == code) {
            text = QString::fromLatin1(e.text);
            return text;
        }
    }
    text = QStringLiteral("Unknown Error");
    return text;
}

QString& GetParameter(const QString& parameters, QString& value, const QString& key,
                      const QString& defaultValue, const QString& separators)
{
    // Set first, so that every early return below leaves the default in place.
    value = defaultValue;
    if (parameters.isEmpty() || key.isEmpty())
        return value;
    qsizetype start = 0;
    qsizetype length = 0;
    if (!FindToken(parameters, key, Separators(separators), start, length))
        return value;
    const QStringView token = QStringView(parameters).mid(start, length);
    // The key ends at the first "=" but the value starts after the last one: "A=b=c" has key "A"
    // and value "c". A token without "=" is its own value.
    const qsizetype eq = token.lastIndexOf(QLatin1Char('='));
    value = (eq >= 0 ? token.mid(eq + 1) : token).trimmed().toString();
    return value;
}

// Asks for the value without a default, so a missing key and an empty "key=" both arrive here as
// an empty string and give defaultValue.
long GetParameterInt(const QString& parameters, const QString& key, long defaultValue)
{
    QString value;
    GetParameter(parameters, value, key);
    if (value.isEmpty())
        return defaultValue;
    // strtol stops at the first character that is not part of the number: "12ms" gives 12.
    const QByteArray bytes = value.toLatin1();
    return std::strtol(bytes.constData(), nullptr, 10);
}

double GetParameterDouble(const QString& parameters, const QString& key, double defaultValue)
{
    QString value;
    GetParameter(parameters, value, key);
    if (value.isEmpty())
        return defaultValue;
    const QByteArray bytes = value.toLatin1();
    return StrToDoubleC(bytes.constData());
}

void SetParameter(QString& parameters, const QString& key, const QString& value, const QString& separators)
{
    if (key.isEmpty())
        return;
    const QString seps = Separators(separators);
    qsizetype start = 0;
    qsizetype length = 0;
    if (FindToken(parameters, key, seps, start, length)) {
        const QStringView token = QStringView(parameters).mid(start, length);
        // Cuts at the last "=" because GetParameter reads from there. Setting "A" to "x" in
        // "A=b=c" gives "A=b=x", which then reads back as "x". A token without "=" gains one.
        const qsizetype eq = token.lastIndexOf(QLatin1Char('='));
        const QString replacement = (eq >= 0 ? token.left(eq) : token).toString() + QLatin1Char('=') + value;
        parameters.replace(start, length, replacement);
        return;
    }
    parameters = parameters.trimmed();
    // A string that does not end with a separator would run the new token into its last one.
    if (!parameters.isEmpty() && !seps.contains(parameters.back()))
        parameters += seps.front();
    // With the default separator, setting "B" to "2" in "A=1" first adds ";" and then this text,
    // giving "A=1;B=2;".
    parameters += key + QLatin1Char('=') + value + seps;
}

QByteArray WideToAnsi(const QString& text)
{
    return UnicodeToAnsi(text);
}

// Works in two passes over the text: the first counts the fields so that the pointer array can be
// allocated once, the second copies each field. Both must apply the same rule for a trailing
// comma. A null text is treated as empty and gives an array holding just the null end.
char** SplitString(char* text, int* count)
{
    if (count)
        *count = 0;
    std::size_t length = 0;
    if (text) {
        length = std::strcspn(text, "\r\n");
        text[length] = '\0';
    }
    // Count the fields first.
    int fields = 0;
    bool lastFieldEmpty = false;
    std::size_t pos = 0;
    while (pos < length) {
        const char* comma = static_cast<const char*>(std::memchr(text + pos, ',', length - pos));
        const std::size_t end = comma ? static_cast<std::size_t>(comma - text) : length;
        lastFieldEmpty = end == pos;
        ++fields;
        pos = end + 1;
    }
    // For "a,," the loop counts "a" and one empty field, and this adds the third. For "a,b," the
    // last field counted is "b", so nothing is added.
    if (length > 0 && text[length - 1] == ',' && lastFieldEmpty)
        ++fields;

    // Zeroed memory puts the closing null in place from the start, so the array is properly ended
    // even while it is only partly filled.
    char** result = static_cast<char**>(std::calloc(static_cast<std::size_t>(fields) + 1, sizeof(char*)));
    if (!result)
        return nullptr;
    pos = 0;
    for (int f = 0; f < fields; ++f) {
        std::size_t end = pos;
        while (end < length && text[end] != ',')
            ++end;
        if (pos > length)
            end = pos = length;
        const std::size_t n = end - pos;
        char* copy = static_cast<char*>(std::malloc(n + 1));
        if (!copy) {
            // Releases the fields copied so far; count still holds the 0 set on entry.
            FreeSplitString(result);
            return nullptr;
        }
        std::memcpy(copy, text + pos, n);
        copy[n] = '\0';
        result[f] = copy;
        pos = end + 1;
    }
    // Written only after every copy succeeded.
    if (count)
        *count = fields;
    return result;
}

int IsSentenceChecksumValid(const QString& sentence)
{
    return VerifySentenceChecksum(sentence) ? 1 : 0;
}

// Works on local values and stores them at the end, so a line that is not recognised, or a null
// one, still sets each given output to 0.
void ParseEtDepthLine(const char* line, double* lowDepth, double* highDepth, int* lowValid,
                      int* highValid, int* mark)
{
    double low = 0.0;
    double high = 0.0;
    int lowOk = 0;
    int highOk = 0;
    int marked = 0;
    const std::size_t n = line ? std::strlen(line) : 0;
    const char* upper = line ? std::strstr(line, "ET") : nullptr;
    const char* lower = line ? std::strstr(line, "et") : nullptr;
    const bool atOne = (upper && upper - line == 1) || (lower && lower - line == 1);
    // More than 10 characters guarantees that the five-character field at positions 6 to 10
    // exists.
    if (n > 10 && atOne) {
        if (line[0] == 'F')
            marked = 1;
        const char kind = line[4];
        const char channel = line[3];
        if (kind == 'L' && channel != 'O') {
            low = NumberAt(line, 6, 5);
            lowOk = 1;
        }
        if (kind == 'H' && channel != 'E') {
            high = NumberAt(line, 6, 5);
            highOk = 1;
        }
        // The second field fills positions 12 to 16, hence the longer minimum length for a line
        // with both depths.
        if (kind == 'B' && n > 16) {
            if (channel != 'E') {
                high = NumberAt(line, 6, std::string::npos);
                highOk = 1;
            }
            if (channel != 'O') {
                low = NumberAt(line, 12, 5);
                lowOk = 1;
            }
        }
        const bool feet = std::strstr(line + 1, "ET") != nullptr;
        // A field of "00123" is 123: with "ET" that is 12.3 feet or about 3.75 m, with "et" it is
        // 1.23 m.
        auto toMetres = [feet](double v) { return feet ? v / 10.0 * 0.3048 : v / 100.0; };
        if (lowOk && low != 0.0)
            low = toMetres(low);
        if (highOk && high != 0.0)
            high = toMetres(high);
    }
    if (lowDepth)
        *lowDepth = low;
    if (highDepth)
        *highDepth = high;
    if (lowValid)
        *lowValid = lowOk;
    if (highValid)
        *highValid = highOk;
    if (mark)
        *mark = marked;
}
