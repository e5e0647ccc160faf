#pragma once
// "Calculate Time Dependent Frame Parameters": the seven Helmert parameters between a reference
// frame and a map datum at a date (decimal year), from the time-dependent frame table of geo.db.
// Each parameter is -((t - epoch) x rate + constant); rotations and scale are stored in thousandths
// of the units shown (milli-arc-seconds, parts per billion).
#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

class CCfg;
class QComboBox;
class QLineEdit;

class CDialogFrameTransformation : public QDialog {
public:
    // cfg: the geodesy service (null: the lists stay empty and Calculate does nothing).
    explicit CDialogFrameTransformation(QWidget* parent = nullptr, CCfg* cfg = nullptr);
    ~CDialogFrameTransformation() override;

    // After OK: translation X, Y, Z, rotation X, Y, Z and scale factor, as shown.
    std::array<QString, 7> GetResults() const;

    QComboBox* Frames() const { return m_frames; }
    QComboBox* Targets() const { return m_targets; }
    QLineEdit* DateText() const { return m_date; }
    QLineEdit* UsedText() const { return m_used; }

    void FillTargets();
    void ClearResults();
    void Calculate();
    void OnSelectDate();

private:
    CCfg* m_cfg;
    QComboBox* m_frames = nullptr;
    QComboBox* m_targets = nullptr;
    QLineEdit* m_date = nullptr;
    std::array<QLineEdit*, 7> m_results{};
    QLineEdit* m_used = nullptr;
};
