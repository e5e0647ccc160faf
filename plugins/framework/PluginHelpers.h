#pragma once
// Small services every plug-in compiles in: error texts, the key=value device parameters, token
// and field splitting, code-page conversion, the NMEA checksum test and the "ET" depth line of
// some echosounders. They keep no state and may be called from any thread.
//
// The time base (GetTimeSeconds), GetToken, KeepNumericCharacters and the ANSI conversions come
// from the foundation's helper library.
#include <QByteArray>
#include <QString>

#include "foundation/HelperText.h"

// The message of a result code, assigned to text and returned. 0 gives "Succes"; an unknown
// code gives "Unknown Error".
QString& GetErrorText(int code, QString& text);

// Value of a key in a parameter string of tokens "key=value" separated by any of the separator
// characters (";" when none are given). The key must match the token's whole key (the text
// before its "=", spaces around it ignored, case significant): "Port" does not match
// "PortA=3". The value is the text after the token's last "=", trimmed of white space; the
// default when no token has the key. Returns value.
QString& GetParameter(const QString& parameters, QString& value, const QString& key,
                      const QString& defaultValue = QString(), const QString& separators = QString());

// The value of a key read as a base-10 integer / a floating-point number (C locale), or the
// default when the key is missing or its value empty. A value that does not start with a
// number reads as 0.
long GetParameterInt(const QString& parameters, const QString& key, long defaultValue);
double GetParameterDouble(const QString& parameters, const QString& key, double defaultValue);

// Sets a key in a parameter string. The first token with exactly this key gets the new value
// (only that token changes); otherwise "key=value" and the separator text are appended, after a
// separator when the string does not end with one. Nothing changes when the key is empty.
void SetParameter(QString& parameters, const QString& key, const QString& value,
                  const QString& separators = QString());

// The text converted to the ANSI code page (Windows-1252; characters it cannot hold become '?').
QByteArray WideToAnsi(const QString& text);

// Calls line(part) for each line of the text, in order: the runs of characters between CR and LF
// characters, empty ones skipped. A text without a line end is one line. A datagram carries
// several lines this way.
template <class Line>
void ForEachLine(const QString& text, Line&& line)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        if (i > start)
            line(text.mid(start, i - start));
        start = i + 1;
    }
}

// Splits narrow text at commas. The text is first cut in place at its first CR or LF. Fields
// are counted from the start, each ending at a comma or at the end of the text; a comma at the
// end that follows an empty field adds one more empty field, one that follows a non-empty field
// adds none ("a,," has 3 fields, "a,b," has 2, "" has 0). Returns count + 1 pointers to
// separate copies of the fields, the last one null; release them with FreeSplitString.
char** SplitString(char* text, int* count);

// Removes every character that is not a decimal digit, "+", "-" or "." in place.
inline QString& KeepNumericChars(QString& text) { return KeepNumericCharacters(text); }
inline char* KeepNumericChars(char* text) { return KeepNumericCharacters(text); }

// 1 when the sentence's "*hh" checksum matches the exclusive-or of the characters between the
// first one and the "*", or when the sentence carries no checksum (the third character from the
// end is not "*"); 0 when it does not match or the text has 5 characters or fewer. A CR or LF
// ending the text is not part of the sentence (the foundation's VerifySentenceChecksum).
int IsSentenceChecksumValid(const QString& sentence);

// Reads an "ET" depth line: the line must be longer than 10 characters with "ET" or "et" first
// found at position 1. "L" / "H" / "B" at position 4 carry the low depth, the high depth or
// both (position 3 "O" or "E" rules one of them out); a line starting with "F" sets the mark.
// Upper-case "ET" gives tenths of feet, lower-case centimetres; depths come out in metres.
// Any output may be null.
void ParseEtDepthLine(const char* line, double* lowDepth, double* highDepth, int* lowValid,
                      int* highValid, int* mark);
