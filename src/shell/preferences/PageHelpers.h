#pragma once
// Small helpers shared by the preference pages and settings dialogs: numbers read from texts as
// the C run time reads them (a leading number, else 0; always the C locale) and the manual links.
#include <QByteArray>
#include <QLabel>
#include <QLocale>
#include <QString>
#include <cstdlib>

namespace prefs {

// The leading integer of the text ("12abc" gives 12, "abc" gives 0).
inline long TextToLong(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    return std::strtol(bytes.constData(), nullptr, 10);
}

// The leading number of the text, with a decimal point ("-50.5m" gives -50.5, "abc" gives 0).
inline double TextToDouble(const QString& text)
{
    bool ok = false;
    const QString t = text.trimmed();
    // Longest leading part that reads as a number.
    for (int n = static_cast<int>(t.size()); n > 0; --n) {
        const double v = QLocale::c().toDouble(t.left(n), &ok);
        if (ok)
            return v;
    }
    return 0.0;
}

// A link to the manual's page on the maker's web site.
inline QLabel* ManualLink(const QString& page, const QString& objectName, QWidget* parent)
{
    auto* link = new QLabel(QStringLiteral("<a href=\"https://www.tervaloquine.com/manual/%1\">Help</a>").arg(page), parent);
    link->setObjectName(objectName);
    link->setOpenExternalLinks(true);
    return link;
}

} // namespace prefs
