/*
 * Works on a plain list of words, so none of it needs an application object. ArgumentList makes
 * the list from argv; WindowSystemArguments returns how many entries a caller's loop can skip, and
 * ReadSecondsOption advances the caller's index onto the value it reads. Nothing is shared between
 * calls except constant option tables, built on first use.
 */
#include "platform/CommandLine.h"

#include <cmath>

namespace bvplatform {

int WindowSystemArguments(const QStringList& arguments, int i)
{
    // The options Qt 6 reads on Linux (QCoreApplication, QGuiApplication, QApplication and the X11
    // platform), with or without a value.
    static const QStringList withValue = {
        QStringLiteral("platform"),    QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),      QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("session"),           QStringLiteral("style"),
        QStringLiteral("stylesheet"),  QStringLiteral("qmljsdebugger"),      QStringLiteral("geometry"),
        QStringLiteral("title"),       QStringLiteral("icon"),               QStringLiteral("display"),
        QStringLiteral("name"),        QStringLiteral("visual")};
    static const QStringList alone = {QStringLiteral("reverse"), QStringLiteral("testability"),
                                      QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                                      QStringLiteral("dograb")};
    static const QStringList joined = {QStringLiteral("style="), QStringLiteral("stylesheet="),
                                       QStringLiteral("qmljsdebugger=")};
    if (i < 0 || i >= arguments.size())
        return 0;
    QString option = arguments[i];
    // "--style=Fusion" loses one dash here and the other below, leaving "style=Fusion": the tables
    // hold bare names.
    if (option.startsWith(QLatin1String("--")))
        option.remove(0, 1);
    if (!option.startsWith(QLatin1Char('-')))
        return 0;
    option.remove(0, 1);
    if (alone.contains(option))
        return 1;
    // The value sits in the same word, so one entry is counted. "-platform=x" matches no table and
    // gives 0.
    for (const QString& prefix : joined)
        if (option.startsWith(prefix))
            return 1;
    // Without its value the option is not Qt's: the application object leaves it on the line.
    if (withValue.contains(option))
        return i + 1 < arguments.size() ? 2 : 0;
    return 0;
}

bool ReadSecondsOption(const QStringList& arguments, int& i, double& seconds, QString& error)
{
    const QString option = arguments.value(i);
    if (i + 1 >= arguments.size()) {
        error = QStringLiteral("%1 needs a number of seconds").arg(option);
        return false;
    }
    // i moves before the value is checked: after a rejected value it stands on that value, after a
    // missing one still on the option.
    const QString value = arguments[++i];
    bool ok = false;
    const double read = value.toDouble(&ok);
    if (!ok || !std::isfinite(read) || read < 0) {
        error = QStringLiteral("%1 needs a number of seconds, not %2").arg(option, value);
        return false;
    }
    if (read > kMaxOptionSeconds) {
        // Format 'f' prints 2147483; the default would give 2.14748e+06.
        error = QStringLiteral("%1 takes at most %2 seconds, not %3")
                    .arg(option, QString::number(kMaxOptionSeconds, 'f', 0), value);
        return false;
    }
    seconds = read;
    return true;
}

QStringList ArgumentList(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace bvplatform
