#include "acquisition/RawDataRecordLines.h"

#include "acquisition/RawDataFile.h"

CRecordLines::CRecordLines(const QString& path) : m_file(path)
{
    m_open = m_file.open(QIODevice::ReadOnly);
}

bool CRecordLines::Next(QByteArray& line)
{
    while (m_open && !m_file.atEnd()) {
        line = m_file.readLine();
        if (line.isEmpty()) {
            m_failed = true;
            return false;
        }
        ++m_lineNumber;
        if (!line.endsWith('\n')) {
            m_cut = true;
            return false;
        }
        if (CRawDataFile::IsRecordLine(line.constData(), static_cast<std::size_t>(line.size())))
            return true;
    }
    return false;
}

SHeld RecordsHeld(const QString& part, const QString& whole, const QString& wholeName)
{
    SHeld held;
    CRecordLines partLines(part);
    CRecordLines wholeLines(whole);
    if (!partLines.IsOpen()) {
        held.why = QStringLiteral("it cannot be read: %1").arg(partLines.Error());
        return held;
    }
    if (!wholeLines.IsOpen()) {
        held.why = QStringLiteral("%1 cannot be read: %2").arg(wholeName, wholeLines.Error());
        return held;
    }
    QByteArray mine;
    QByteArray theirs;
    bool alike = true;
    while (partLines.Next(mine)) {
        ++held.records;
        const bool more = wholeLines.Next(theirs);
        if (more)
            ++held.rescued;
        if (alike && (!more || mine != theirs)) {
            alike = false;
            held.why = more ? QStringLiteral("its record at line %1 is not %2's record at line %3")
                                  .arg(partLines.LineNumber())
                                  .arg(wholeName)
                                  .arg(wholeLines.LineNumber())
                            : QStringLiteral("it holds records past %1's last one (from line %2)")
                                  .arg(wholeName)
                                  .arg(partLines.LineNumber());
        }
    }
    while (wholeLines.Next(theirs))
        ++held.rescued;
    if (partLines.Failed() || wholeLines.Failed()) {
        held.why = partLines.Failed() ? QStringLiteral("it cannot be read to its end: %1").arg(partLines.Error())
                                      : QStringLiteral("%1 cannot be read to its end: %2").arg(wholeName, wholeLines.Error());
        return held;
    }
    held.whole = alike;
    return held;
}

bool BeginningOf(const QString& part, const QString& whole)
{
    QFile first(part);
    QFile second(whole);
    if (first.size() > second.size() || !first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    while (!first.atEnd()) {
        const QByteArray block = first.read(1 << 20);
        if (block.isEmpty() || second.read(block.size()) != block)
            return false;
    }
    return true;
}
