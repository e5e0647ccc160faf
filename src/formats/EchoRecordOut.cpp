#include "formats/EchoRecordOut.h"

#include <QFile>

#include "acquisition/RawDataFile.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

bool ReadWholeFile(const QString& path, QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    bytes = in.readAll();
    return in.error() == QFileDevice::NoError;
}

std::FILE* OpenEchoTwin(const QString& rawPath)
{
    if (rawPath.isEmpty())
        return nullptr;
    const QByteArray name = QFile::encodeName(CRawDataFile::BinPathOf(rawPath));
    return std::fopen(name.constData(), "wb");
}

bool ReadInputWithEchoTwin(const QString& path, const CRawDataFile& file, QByteArray& bytes, std::FILE*& bin,
                           bool& ownBin)
{
    if (!ReadWholeFile(path, bytes))
        return false;
    bin = OpenEchoTwin(file.path);
    ownBin = true;
    return bin != nullptr;
}

void LogWindowChanges(const QString& tag, const binrecord::WindowChangeCount& count, const QString& what, const QString& note)
{
    if (count.Records() == 0)
        return;
    WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing", "%s %s.", qUtf8Printable(tag),
              qUtf8Printable(count.Text(what, note)));
}
