/*
 * Lets the user choose a language and, from the pictures that language offers, one each for long
 * date, short date and time. The constructor loads the stored choice, fills the lists through
 * FillPictures and then calls Preview. Preview does more than show samples: it copies the selected
 * entries into m_locale, m_long, m_short and m_time, which accept later stores. FillPictures must
 * therefore run before Preview whenever the language changes. Without a configuration the defaults
 * apply and OK stores nothing.
 */
#include "shell/dialogs/DialogLocales.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/Configuration.h"
#include "geodesy/LocaleTable.h"
#include "platform/Clock.h"

namespace {

// Builds "Language (Territory)" from the Qt locale. Identifier 1034 gets a fixed suffix because a
// QLocale carries language and territory but no sort order, so its entry would otherwise read as
// plain Spain.
QString LanguageName(std::int32_t lcid)
{
    const QLocale l = LocaleOf(lcid);
    QString name = QLocale::languageToString(l.language()) + QStringLiteral(" (") +
                   QLocale::territoryToString(l.territory()) + QLatin1Char(')');
    if (lcid == 1034)
        name = QLocale::languageToString(l.language()) + QStringLiteral(" (Spain, Traditional Sort)");
    return name;
}

// Keeps the value in UTC, so the previews do not shift with the time zone of the machine.
QDateTime UtcOf(std::int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

// The entry whose text begins with the picture (any case), else entry 0.
void SelectPicture(QComboBox* list, const QString& picture)
{
    int found = 0;
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).startsWith(picture, Qt::CaseInsensitive)) {
            found = i;
            break;
        }
    }
    // An empty list has no entry 0; -1 leaves it without a selection, and Preview then skips it.
    list->setCurrentIndex(list->count() ? found : -1);
}

} // namespace

std::int32_t CDialogLocales::UserDefaultLocale()
{
    const std::int32_t lcid = LcidOf(QLocale::system());
    return lcid ? lcid : 1033;
}

// Only the calendar day enters the text: 86399 seconds is still 1 January 1970, 86400 is 2
// January. QtPattern turns the stored picture into Qt's notation first, and the result is cut to
// 255 characters.
QString CDialogLocales::FormatDate(std::int32_t lcid, const QString& picture, std::int64_t utcSeconds)
{
    return LocaleOf(lcid).toString(UtcOf(utcSeconds).date(), QtPattern(picture)).left(255);
}

// Counterpart of FormatDate for the time of day: 3661 seconds gives 01:01:01, and 90061, one day
// later, gives the same.
QString CDialogLocales::FormatTime(std::int32_t lcid, const QString& picture, std::int64_t utcSeconds)
{
    return LocaleOf(lcid).toString(UtcOf(utcSeconds).time(), QtPattern(picture)).left(255);
}

CDialogLocales::CDialogLocales(CConfiguration* config, QWidget* parent)
    : QDialog(parent), m_config(config), m_locale(UserDefaultLocale())
{
    setObjectName(QStringLiteral("CDialogLocales"));
    setWindowTitle(QStringLiteral("Time and Date Formats"));
    auto combo = [this](const char* id) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(id));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumWidth(260);
        return c;
    };
    m_language = combo("1015");
    m_longList = combo("1175");
    m_shortList = combo("1017");
    m_timeList = combo("1366");
    auto preview = [this](const char* id) {
        auto* l = new QLabel(QStringLiteral("N/A"), this);
        l->setObjectName(QLatin1String(id));
        return l;
    };
    m_previewShort = preview("1367");
    m_previewLong = preview("1368");
    m_previewTime = preview("1369");
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Language:"), this), 0, 0);
    grid->addWidget(m_language, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Date (long):"), this), 1, 0);
    grid->addWidget(m_longList, 1, 1);
    grid->addWidget(m_previewLong, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Date (short):"), this), 2, 0);
    grid->addWidget(m_shortList, 2, 1);
    grid->addWidget(m_previewShort, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Time:"), this), 3, 0);
    grid->addWidget(m_timeList, 3, 1);
    grid->addWidget(m_previewTime, 3, 2);
    grid->setColumnMinimumWidth(2, 220);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogLocales::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    if (m_config) {
        CSystemSettings s;
        m_config->GetSystem(s);
        m_locale = s.locale;
        m_long = s.formatDateLong;
        m_short = s.formatDateShort;
        m_time = s.formatTime;
    }
    std::vector<std::pair<QString, std::int32_t>> languages;
    for (std::int32_t lcid : KnownLcids())
        languages.emplace_back(LanguageName(lcid), lcid);
    // Pairs sort by name and then by identifier, so the list is alphabetical and equal names keep
    // a fixed order. Positions thus say nothing about the identifier, which travels as item data
    // and is looked up with findData.
    std::sort(languages.begin(), languages.end());
    for (const auto& [name, lcid] : languages)
        m_language->addItem(name, lcid);
    // A stored locale of 0 or one the list lacks falls back to 1033. If that is absent too, the
    // index is -1 and no language is selected.
    int index = m_language->findData(m_locale);
    if (m_locale == 0 || index < 0)
        index = m_language->findData(1033);
    m_language->setCurrentIndex(index);
    // Tries to keep the stored pictures. One that matches no entry gives way to entry 0, which the
    // Preview call below then takes over as the current choice.
    FillPictures(true);
    Preview();

    // activated fires for user choices only, so the selections made above and inside FillPictures
    // do not run these handlers.
    connect(m_language, &QComboBox::activated, this, [this]() {
        FillPictures(false);
        Preview();
    });
    for (QComboBox* list : {m_longList, m_shortList, m_timeList})
        connect(list, &QComboBox::activated, this, [this]() { Preview(); });
}

void CDialogLocales::FillPictures(bool keepStored)
{
    // With no language selected the item data would convert to 0, which names no language, so 1033
    // supplies the pictures.
    const std::int32_t lcid = m_language->currentIndex() >= 0 ? m_language->currentData().toInt() : 1033;
    const struct {
        QComboBox* list;
        QStringList pictures;
        QString stored;
    } lists[] = {
        {m_longList, LongDatePictures(lcid), m_long},
        {m_shortList, ShortDatePictures(lcid), m_short},
        {m_timeList, TimePictures(lcid), m_time},
    };
    for (const auto& l : lists) {
        // Clears first, as addItems appends and the previous language's pictures would stay in the
        // list.
        l.list->clear();
        l.list->addItems(l.pictures);
        // After a language change the old pictures belong to another language, so each list starts
        // at its first entry.
        if (keepStored)
            SelectPicture(l.list, l.stored);
        else
            l.list->setCurrentIndex(l.list->count() ? 0 : -1);
    }
}

void CDialogLocales::Preview()
{
    if (m_language->currentIndex() < 0)
        return;
    const std::int32_t lcid = m_language->currentData().toInt();
    if (lcid == 0)
        return;
    // From here on the shown language is what accept stores, even if the user touches no picture.
    m_locale = lcid;
    // A forced time of 0 means the clock, so the epoch itself cannot be forced. Milliseconds are
    // cut to whole seconds: 1999 becomes 1.
    const std::int64_t now = m_previewAt ? m_previewAt
                                           : static_cast<std::int64_t>(bvplatform::UtcNowMilliseconds() / 1000);
    // Only a picked entry counts; typed text keeps the previous value.
    if (m_shortList->currentIndex() >= 0) {
        m_short = m_shortList->itemText(m_shortList->currentIndex());
        m_previewShort->setText(FormatDate(lcid, m_short, now));
    }
    if (m_longList->currentIndex() >= 0) {
        m_long = m_longList->itemText(m_longList->currentIndex());
        m_previewLong->setText(FormatDate(lcid, m_long, now));
    }
    if (m_timeList->currentIndex() >= 0) {
        m_time = m_timeList->itemText(m_timeList->currentIndex());
        m_previewTime->setText(FormatTime(lcid, m_time, now));
    }
}

void CDialogLocales::accept()
{
    if (m_config) {
        CSystemSettings s;
        // Starts from the stored record, so any setting this dialog does not handle survives the
        // write.
        m_config->GetSystem(s);
        s.locale = m_locale;
        s.formatDateLong = m_long;
        s.formatDateShort = m_short;
        s.formatTime = m_time;
        m_config->SetSystem(s);
    }
    QDialog::accept();
}
