#pragma once
// What the libraries tell the application while a test runs: trace log lines, error reports,
// progress and main-window notifications, kept in place of the program's. Header only, for the
// suites that link the foundation library.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/AppServices.h"

namespace bvtest {

// Installs itself as the application services while it lives and restores the ones in force
// before when it goes (unless another has been installed over it meanwhile). Calls may come from
// any thread; the queries return copies.
class CLogCapture : public IAppServices {
public:
    struct LogLine {
        double time;
        int level;
        QString category;
        QString text;
    };
    struct Report {
        int flags;
        int code;
        QString text;
    };
    struct Notice {
        unsigned code;
        std::intptr_t value;
    };

    CLogCapture() : m_previous(&AppServices()) { SetAppServices(this); }
    ~CLogCapture() override
    {
        if (&AppServices() == this)
            SetAppServices(m_previous);
    }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    void WriteLog(double time, int level, const QString& category, const QString& text) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_lines.push_back({time, level, category, text});
    }
    // Kept, and logged to "General" with the flags as the level, as the program does.
    void ReportError(int flags, int code, const QString& text) override
    {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_reports.push_back({flags, code, text});
        }
        IAppServices::ReportError(flags, code, text);
    }
    void PostProgressLine(const QString& text) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_progressLines << text;
    }
    void PostProgressPercent(int percent) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_progressPercents.push_back(percent);
    }
    void PostProgressEnd() override
    {
        std::lock_guard<std::mutex> g(m_lock);
        ++m_progressEnds;
    }
    void NotifyMainFrame(unsigned code, std::intptr_t value) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_notices.push_back({code, value});
    }
    void NotifyMainFrameText(unsigned code, const QString& text) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_noticeTexts.push_back({code, text});
    }
    QString ActiveDocumentPath() const override
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_document;
    }

    // The path ActiveDocumentPath() answers; empty (no project open) at first.
    void SetDocument(const QString& path)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_document = path;
    }

    // ---- the trace log

    // The lines in the order written; only those of the category when one is given.
    std::vector<LogLine> Lines(const QString& category = QString()) const
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (category.isEmpty())
            return m_lines;
        std::vector<LogLine> lines;
        for (const LogLine& l : m_lines)
            if (l.category == category)
                lines.push_back(l);
        return lines;
    }
    // The texts of the lines in order; only those of the level (any when 0) and the category
    // (any when empty).
    QStringList Texts(int level = 0, const QString& category = QString()) const
    {
        QStringList texts;
        for (const LogLine& l : Lines(category))
            if (level == 0 || l.level == level)
                texts << l.text;
        return texts;
    }
    // The lines as "level category text", in order.
    QStringList Entries() const
    {
        QStringList entries;
        for (const LogLine& l : Lines())
            entries << QStringLiteral("%1 %2 %3").arg(l.level).arg(l.category, l.text);
        return entries;
    }
    // Lines whose text holds the part; only those of the level when one is given.
    int Count(const QString& part) const { return Count(0, part); }
    int Count(int level, const QString& part) const
    {
        int n = 0;
        for (const LogLine& l : Lines())
            n += (level == 0 || l.level == level) && l.text.contains(part);
        return n;
    }
    bool Contains(const QString& part) const { return Count(0, part) > 0; }
    bool Contains(int level, const QString& part) const { return Count(level, part) > 0; }
    // True when a line of the level has exactly the text (and the category, when one is given).
    bool HasLine(int level, const QString& text, const QString& category = QString()) const
    {
        const std::vector<LogLine> lines = Lines(category);
        return std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.level == level && l.text == text; });
    }

    // ---- error reports

    std::vector<Report> Reports() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_reports;
    }
    QStringList ReportTexts() const
    {
        QStringList texts;
        for (const Report& r : Reports())
            texts << r.text;
        return texts;
    }
    // True when the text of a report holds the part.
    bool ReportsContain(const QString& part) const { return !ReportTexts().filter(part).isEmpty(); }
    // The texts of the reports the program shows to the user (flags with bit 8).
    QStringList ShownReports() const
    {
        QStringList texts;
        for (const Report& r : Reports())
            if (r.flags & 8)
                texts << r.text;
        return texts;
    }

    // ---- progress and main-window notifications

    QStringList ProgressLines() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_progressLines;
    }
    std::vector<int> ProgressPercents() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_progressPercents;
    }
    int ProgressEnds() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_progressEnds;
    }
    std::vector<Notice> Notices() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_notices;
    }
    std::vector<unsigned> NoticeCodes() const
    {
        std::vector<unsigned> codes;
        for (const Notice& n : Notices())
            codes.push_back(n.code);
        return codes;
    }
    int NoticeCount(unsigned code) const
    {
        const std::vector<unsigned> codes = NoticeCodes();
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }
    // The texts sent to the main window with the code.
    QStringList NoticeTexts(unsigned code) const
    {
        std::lock_guard<std::mutex> g(m_lock);
        QStringList texts;
        for (const auto& [c, text] : m_noticeTexts)
            if (c == code)
                texts << text;
        return texts;
    }

    // Forgets everything captured so far; the document stays.
    void Clear()
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_lines.clear();
        m_reports.clear();
        m_progressLines.clear();
        m_progressPercents.clear();
        m_progressEnds = 0;
        m_notices.clear();
        m_noticeTexts.clear();
    }

private:
    IAppServices* m_previous;
    mutable std::mutex m_lock;
    std::vector<LogLine> m_lines;
    std::vector<Report> m_reports;
    QStringList m_progressLines;
    std::vector<int> m_progressPercents;
    int m_progressEnds = 0;
    std::vector<Notice> m_notices;
    std::vector<std::pair<unsigned, QString>> m_noticeTexts;
    QString m_document;
};

} // namespace bvtest
