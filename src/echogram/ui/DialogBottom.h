#pragma once
// "Sub Bottom Measurements": the eight sub-bottom values of one sounding record (bottom loss,
// reflectivity, porosity and density of both frequencies). A value shows only when the record's
// flag bit of its quantity is set; the others, and all eight without a record, show "N/A".
#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

struct CSoundingRecord;
class QLineEdit;

class CDialogBottom : public QDialog {
    Q_OBJECT
public:
    // The record is shown, not kept or changed.
    explicit CDialogBottom(const CSoundingRecord* record, QWidget* parent = nullptr);

    // One value of the dialog: its control, the flag bit that makes it valid and its format.
    struct Value {
        int control;
        std::uint32_t flag;
        const char* format;
        double CSoundingRecord::*member;
    };
    // High frequency first: bottom loss, reflectivity, porosity, density; then low frequency.
    static const std::array<Value, 8>& Values();
    // The text of one value for a record ("N/A" when its bit is clear or there is no record).
    static QString Text(const CSoundingRecord* record, const Value& value);

private:
    std::array<QLineEdit*, 8> m_edits{};
};
