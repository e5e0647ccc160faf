/*
 * Keeps an owned list of time and height pairs, and writes and reads it as text, one pair to a
 * line.
 */
#include "project/Tides.h"

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "project/TextFile.h"

void CTides::RemoveAll()
{
    for (CTide* t : m_values)
        delete t;
    m_values.clear();
    m_cursor = 0;
}

CTide* CTides::GetFirst()
{
    m_cursor = 1;
    return m_values.empty() ? nullptr : m_values.front();
}

CTide* CTides::GetNext()
{
    return m_cursor < m_values.size() ? m_values[m_cursor++] : nullptr;
}

int CTides::SaveFile(const QString& path)
{
    QByteArray out;
    // This walk moves the shared cursor, so saving ends a walk the caller has under way. Time 1.5
    // and height 2.25 become "1.500 2.250m".
    for (CTide* t = GetFirst(); t; t = GetNext()) {
        AppendFixed(out, t->time, 3);
        out.append(' ');
        AppendFixed(out, t->height, 3);
        out.append("m\r\n");
    }
    return SaveFileAtomic(path, out) ? 0 : -1;
}

int CTides::LoadFile(const QString& path)
{
    std::vector<QByteArray> lines;
    if (!ReadTextLines(path, lines))
        return -1;
    // The old values go only once the file has been read, so a failed read leaves the series as it
    // was.
    RemoveAll();
    int lineNo = 0;
    for (const QByteArray& line : lines) {
        ++lineNo;
        QByteArray body = line.trimmed();
        // A byte-order mark written by another editor before the first record loses nothing.
        if (lineNo == 1 && body.startsWith("\xEF\xBB\xBF"))
            body = body.mid(3).trimmed();
        if (body.isEmpty())
            continue;
        if (body.endsWith('m'))
            body.chop(1);
        double v[2];
        const char* rest = nullptr;
        // ScanDoubles accepts only whole fields, which is why the "m" is cut off above. The rest
        // must be the end of the text, so a third field rejects the line.
        if (ScanDoubles(body.constData(), body.constData() + body.size(), v, 2, &rest) < 2 ||
            rest != body.constData() + body.size()) {
            WriteLogF(GetTimeSeconds(), LOG_WARNING, "General", "[Project] Tide file [%s] line %d skipped: not a time and a height.",
                      qUtf8Printable(path), lineNo);
            continue;
        }
        m_values.push_back(new CTide(v[0], v[1]));
    }
    return 0;
}
