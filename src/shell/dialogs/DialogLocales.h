#pragma once
// "Time and Date Formats": the language and the pictures of long and short dates and of times,
// chosen from what the language offers, with a preview of each. Loads when opened, stores on OK.
#include <QDialog>
#include <cstdint>

class CConfiguration;
class QComboBox;
class QLabel;

class CDialogLocales : public QDialog {
public:
    explicit CDialogLocales(CConfiguration* config, QWidget* parent = nullptr);
    void accept() override;

    // The identifier of the user's default language (1033 when the table lacks it).
    static std::int32_t UserDefaultLocale();
    // The text of a picture for the given time (UTC seconds) in the locale.
    static QString FormatDate(std::int32_t lcid, const QString& picture, std::int64_t utcSeconds);
    static QString FormatTime(std::int32_t lcid, const QString& picture, std::int64_t utcSeconds);

    // Forces the time the previews show (tests); 0 is the current time.
    void SetPreviewTime(std::int64_t utcSeconds) { m_previewAt = utcSeconds; }
    void Preview();

private:
    void FillPictures(bool keepStored);

    CConfiguration* m_config;
    std::int32_t m_locale;
    QString m_long = QStringLiteral("dddd, dd MMMM, yyyy");
    QString m_short = QStringLiteral("M/d/yyyy");
    QString m_time = QStringLiteral("H:mm:ss");
    std::int64_t m_previewAt = 0;
    QComboBox* m_language = nullptr;   // 1015
    QComboBox* m_longList = nullptr;   // 1175
    QComboBox* m_shortList = nullptr;  // 1017
    QComboBox* m_timeList = nullptr;   // 1366
    QLabel* m_previewShort = nullptr;  // 1367
    QLabel* m_previewLong = nullptr;   // 1368
    QLabel* m_previewTime = nullptr;   // 1369
};
