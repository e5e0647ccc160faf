#pragma once
// Small helpers shared by the settings dialogs and pages: numbers typed by the user read the C
// way (leading blanks, the longest number; text that is no number reads as 0), numbers shown with
// printf formats in the C locale, and controls found again by their resource number.
#include <QString>
#include <QWidget>
#include <cstdint>

namespace dlgtext {

// A typed floating-point number; 0 when the text does not start with one.
double ReadDouble(const QString& text);
// A typed base-10 integer (signed / unsigned 32-bit); 0 when the text does not start with one.
std::int32_t ReadLong(const QString& text);
std::uint32_t ReadUnsigned(const QString& text);
// A number formatted with one printf conversion ("%3.3lf", "%ld") by the C library in the C
// locale, rounding as printf does.
QString Format(const char* format, double value);
QString FormatLong(const char* format, long value);
QString FormatInt(const char* format, int value);

// Names a control by its resource number so tests and look-ups find it: objectName "<id>".
template <class W>
W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// The child control with that resource number, or null.
template <class W>
W* Find(const QWidget* parent, int id)
{
    return parent->findChild<W*>(QString::number(id));
}

} // namespace dlgtext
