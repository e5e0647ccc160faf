#pragma once
// NMEA 0183 logs into raw data files: every line of a recorded log goes through the host's NMEA
// parser with the sentence selection, sounding date and draft of the import.
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/ImportProgress.h"
#include "foundation/ReadRefusals.h"

class CNMEAParser;
class CRawDataFile;
class CWaypoints;

class CFileNmea {
public:
    CFileNmea();
    ~CFileNmea();

    CFileNmea(const CFileNmea&) = delete;
    CFileNmea& operator=(const CFileNmea&) = delete;

    void SetSentenceMask(std::uint32_t mask) { m_mask = mask; }
    void SetDate(int day, int month, int year);
    void SetDraft(double metres) { m_draft = metres; }
    void SetProgress(CImportProgress* progress) { m_progress = progress; }

    // Reads the log and appends the records of its sentences to the file. Lines end with LF (a
    // CR before it is dropped); a last line without line end is read too; lines longer than
    // 1024 bytes are no sentences and are passed over. The draft is then added to the depths.
    // 0 on success; -1 without a file, when the log cannot be read or the run was cancelled.
    int ImportRawData(const QString& path, CRawDataFile* file);

    // The same over the bytes of a log in memory.
    int ImportBytes(const char* bytes, std::size_t size, CRawDataFile* file);
    // The sentences of the last log the parser refused for a field that does not read, by
    // reason (also logged as a warning, with the first such line).
    const SReadRefusals& Refusals() const { return m_refusals; }
    // What the import of the last log tells with the file, parts joined by "; " (empty when
    // nothing is to be told): the sentences refused (Refusals().Summary()); a log that gave
    // positions and no depth, with the depth sentences it holds and whether the sentence mask
    // takes them ("8 positions and no depth imported: the log holds its depths as 33 $INDPT
    // sentences, which the depth sentence setting (DBT) does not take"); a log of which the mask
    // took no sentence, with the sentences it holds; a log whose depth sentences have no fix to
    // take their time from (it holds no GGA, RMC or ZDA sentence the settings take); lines that
    // hold a sentence after other text (AfterOtherTextNote). Sentence kinds are listed three at most, the
    // rest counted ("... 1 $GPGSV and 2 more").
    QString Note() const;
    // The lines of the last log in the form of a sentence, damaged ones among them (0: no NMEA log).
    int Sentences() const { return m_sentences; }
    // Lines of the last log that hold a sentence after other text (a logger's time stamp, a port
    // name, a prompt, a tag block): lines of printable text whose sentence carries a checksum that
    // matches. Only a line that begins with a sentence is read, and this tells of the others, with the first of them ("its lines hold NMEA sentences after other
    // text, such as a time stamp; only lines that begin with a sentence are read (4 such lines,
    // the first, line 1: "[COM3] $GPGGA,…")"). Empty when there is none. Note() holds it too
    // where the log gave sentences.
    QString AfterOtherTextNote() const;

    // Routes as NMEA text: one "$APWPL" sentence per waypoint in list order, then one "$APRTE"
    // sentence per leg, each with its checksum, lines ended by CR LF. Names are written as
    // RouteFieldName gives them, so that no sentence passes 82 characters; one log entry tells of
    // the names that differ. 0 when the file was written (an empty list gives an empty file); -1 without a
    // list or path, or when the file cannot be created or written.
    // A failure is logged with its reason, or, where why is given, handed to the caller to tell.
    static int WriteRoute(const QString& path, const CWaypoints* waypoints, QString* why = nullptr);
    // A waypoint's name as the sentences of a route of that many waypoints hold it: printable
    // ASCII (accented letters without their accents, other characters a field cannot hold "_"),
    // cut so that a leg's sentence with both its names stays within 82 characters.
    static QByteArray RouteFieldName(const QString& name, long waypoints);
    // Appends a waypoint for every WPL sentence (any talker) of the file, in file order, named by
    // its name field (which may be empty). Waypoint sentences longer than 1023 bytes, with a wrong
    // checksum, without "N" or "S" and "E" or "W" after their latitude and longitude or at no
    // place on earth are refused, counted by reason in refusals (when given, with a file that
    // cannot be opened); other sentences and text are passed over. The list is not emptied
    // first. 0 when at least one waypoint was read, else -1.
    static int ReadRoute(const QString& path, CWaypoints* waypoints, SReadRefusals* refusals = nullptr);
    // The same over text in memory.
    static int ReadRouteBytes(const QByteArray& bytes, CWaypoints* waypoints, SReadRefusals* refusals = nullptr);

private:
    // Sentences of one address ("$INDPT") met in the log, once their checksum matched.
    struct SHeld {
        std::string address;
        bool taken = false;   // a decoder of the mask took them
        int count = 0;
    };
    void Hold(const std::string& address, bool taken);
    // The part of Note() that tells what the log held, beside the refusals.
    QString ContentNote() const;

    std::unique_ptr<CNMEAParser> m_parser;
    SReadRefusals m_refusals;
    std::vector<SHeld> m_held;   // in the order first met
    int m_positions = 0;         // records the last log gave
    int m_depths = 0;
    int m_records = 0;
    int m_sentences = 0;
    int m_lines = 0;             // lines that hold anything
    int m_afterText = 0;         // lines that hold a sentence after other text
    int m_afterTextLine = 0;     // the first of them
    QString m_afterTextSample;
    std::uint32_t m_mask = 0xFFFFFFFFu;
    int m_day = 0;
    int m_month = 0;
    int m_year = 0;
    double m_draft = 0.0;
    CImportProgress* m_progress = nullptr;
};
