#pragma once
// Reading the command line of a program before its window system starts: a bad option is told on
// standard error, by its name and the value given, also where there is no display to start on.
#include <QString>
#include <QStringList>

namespace bvplatform {

// The longest time an option in seconds may name: timers count milliseconds in an int.
constexpr double kMaxOptionSeconds = 2147483.0;

// How many arguments from arguments[i] on are the window system's own: the standard options every
// Qt program takes ("-platform offscreen", "-style=Fusion", "-reverse", with one dash or two),
// which the application object takes out of the command line as it starts. 0 when arguments[i]
// is none of them.
int WindowSystemArguments(const QStringList& arguments, int i);

// Reads the value of the option arguments[i] that takes a number of seconds, and moves i past it.
// True with seconds set (0 to kMaxOptionSeconds); false with error set: "--quit-after needs a
// number of seconds, not abc" (without the value when the line ends at the option).
bool ReadSecondsOption(const QStringList& arguments, int& i, double& seconds, QString& error);

// The arguments of main as text (the command line is in the locale's encoding).
QStringList ArgumentList(int argc, char** argv);

} // namespace bvplatform
