#pragma once
// Pieces of the sounder control panels: edits and their arrow pairs named by their control
// identifiers (the object name is the identifier's number, so tests find them as a user sees
// them), and the panels' reading of typed numbers (C rules; text that does not convert reads
// as 0, a number followed by other characters reads as the number).
#include <QString>
#include <functional>

class QComboBox;
class QLineEdit;
class QWidget;

namespace bvsounder::panel {

// An arrow pair: "up" and "down" buttons; up calls step(+1), down step(-1).
QWidget* MakeArrows(QWidget* parent, int id, std::function<void(int)> step);
QLineEdit* MakeEdit(QWidget* parent, int id);
QComboBox* MakeList(QWidget* parent, int id);

double TextNumber(const QString& text);
long TextInteger(const QString& text);
// The whole part of a number, kept within 32 bits.
long Truncate(double value);

// Value stepped by direction x step, then set to the nearest limit when outside.
double StepValue(double value, int direction, double step, double low, double high);

} // namespace bvsounder::panel
