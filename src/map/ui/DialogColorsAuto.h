#pragma once
// "Generate Color Ranges": replaces the ranges of the current colour set by ranges of a fixed
// interval between a minimum and a maximum depth, coloured by a scheme. The last inputs are kept
// in the profile (section "Preferences").
#include <QDialog>
#include <functional>

class CColorSets;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CDialogColorsAuto : public QDialog {
public:
    explicit CDialogColorsAuto(CColorSets* sets, QWidget* parent = nullptr);

    QComboBox* SchemeList() const { return m_scheme; }
    QLineEdit* MinimumEdit() const { return m_minimum; }
    QLineEdit* MaximumEdit() const { return m_maximum; }
    QLineEdit* IntervalEdit() const { return m_interval; }
    QCheckBox* ReverseCheck() const { return m_reverse; }

    // The smallest (largest) depth of the project's soundings into the minimum (maximum) edit.
    void OnMinimumFromSoundings();
    void OnMaximumFromSoundings();
    // Replaces the soundings as the source of the two buttons: the function gives the smallest
    // and largest value (false when there are none); the edits then show them with "%.3lf".
    void SetValueRangeSource(std::function<bool(double&, double&)> source) { m_rangeSource = std::move(source); }
    void accept() override;

private:
    CColorSets* m_list;
    QComboBox* m_scheme;
    QLineEdit* m_minimum;
    QLineEdit* m_maximum;
    QLineEdit* m_interval;
    QCheckBox* m_reverse;
    std::function<bool(double&, double&)> m_rangeSource;
};
