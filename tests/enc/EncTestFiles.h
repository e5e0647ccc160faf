#pragma once
// Small catalogue files written into a temporary folder for one test.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <utility>

class CEncFixtureDir {
public:
    QString Path() const { return m_dir.path() + QLatin1Char('/'); }
    QString Write(const QString& name, const QByteArray& text) const
    {
        const QString path = Path() + name;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
        return path;
    }

private:
    QTemporaryDir m_dir;
};

// The staged catalogue folder and the public source files.
QString StagedPresLib();
QString S52Source(const QString& name);

// An ISO 8211 record: the leader, the directory (4-digit lengths, 5-digit positions, 4-character
// tags) and the fields as given. 'L' makes the descriptive record, 'D' a data record.
inline QByteArray EncIso8211Record(char leaderId, const QList<std::pair<QByteArray, QByteArray>>& fields)
{
    QByteArray directory, area;
    for (const auto& [tag, data] : fields) {
        directory += tag + QByteArray::number(data.size()).rightJustified(4, '0') +
                     QByteArray::number(area.size()).rightJustified(5, '0');
        area += data;
    }
    directory += '\x1e';
    const int base = 24 + static_cast<int>(directory.size());
    QByteArray leader = QByteArray::number(base + area.size()).rightJustified(5, '0');
    leader += leaderId == 'L' ? "3LE1 09" : " D     ";
    leader += QByteArray::number(base).rightJustified(5, '0');
    leader += leaderId == 'L' ? " ! " : "   ";
    leader += "4504";
    return leader + directory + area;
}

// An exchange set catalogue (CATALOG.031) with one CATD record per file name, as written.
inline QByteArray EncExchangeCatalogue(const QList<QByteArray>& files)
{
    QByteArray out = EncIso8211Record(
        'L', {{"0000", QByteArray("0000;&   CATALOG\x1e")},
              {"0001", QByteArray("0100;&   ISO 8211 Record Identifier\x1f\x1f(I(5))\x1e")},
              {"CATD", QByteArray("1600;&   Catalogue Directory Field\x1f"
                                  "RCNM!RCID!FILE!LFIL!VOLM!IMPL!SLAT!WLON!NLAT!ELON!CRCS!COMT\x1f"
                                  "(A(2),I(10),3A,A(3),4R,2A)\x1e")}});
    int id = 0;
    for (const QByteArray& file : files) {
        ++id;
        const QByteArray impl = file.endsWith(".000") || file.endsWith(".001") ? "BIN" : "ASC";
        out += EncIso8211Record(
            'D', {{"0001", QByteArray::number(id).rightJustified(5, '0') + '\x1e'},
                  {"CATD", "CD" + QByteArray::number(id).rightJustified(10, '0') + file + "\x1f\x1fV01X01\x1f" +
                               impl + "\x1f\x1f\x1f\x1f\x1f\x1f\x1e"}});
    }
    return out;
}
