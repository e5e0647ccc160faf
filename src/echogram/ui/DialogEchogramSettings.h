#pragma once
// "Echogram Display Preferences": the depth range, refresh rate, offset, annotations, points mode,
// intensity limits and colour list of every echogram. OK stores them in the configuration, saves
// it and asks the main window to refresh the visible echogram panes (code 1118). Cancel stores
// nothing.
#include <QColor>
#include <QDialog>
#include <functional>
#include <vector>

#include "platform/WinTypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CConfiguration;
class CListCtrlEx;

class CDialogEchogramSettings : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 703;

    // config null: the application's configuration.
    explicit CDialogEchogramSettings(QWidget* parent = nullptr, CConfiguration* config = nullptr);
    ~CDialogEchogramSettings() override;

    // The colour chooser (a colour dialog by default); an invalid colour means cancelled.
    std::function<QColor(const QColor& initial, QWidget* parent)> chooseColor;
    // The Yes/No question of "Clear All Colors..." (a message box by default).
    std::function<bool(const QString& question, QWidget* parent)> confirm;
    // The short name of the vertical unit shown beside the depths; the geodesy configuration's by
    // default.
    void SetUnitName(const QString& name);

    // The colours of the list, top row first (strongest return first).
    std::vector<COLORREF> ListColors() const;

    // The preset combo's entries: name and palette number, in the order offered.
    struct Preset {
        const char* name;
        int palette;
    };
    static const std::vector<Preset>& Presets();

    void accept() override;

private:
    CConfiguration* Config() const;
    void Load();
    void SetListColors(const std::vector<COLORREF>& strongestFirst);
    void InsertColorRow(int row, COLORREF colour);
    int SelectedRow() const;
    void UpdateRangeEnable();
    void OnAdd();
    void OnInsert();
    void OnModify();
    void OnDelete();
    void OnClear();
    void OnReverse();
    void OnPreset(int index);

    CConfiguration* m_config = nullptr;
    QLineEdit* m_min = nullptr;
    QLineEdit* m_max = nullptr;
    QLabel* m_unitMin = nullptr;
    QLabel* m_unitMax = nullptr;
    QLabel* m_unitOffset = nullptr;
    QCheckBox* m_auto = nullptr;
    QComboBox* m_rate = nullptr;
    QLineEdit* m_offset = nullptr;
    QComboBox* m_annotations = nullptr;
    QCheckBox* m_points = nullptr;
    QLineEdit* m_intensityMin = nullptr;
    QLineEdit* m_intensityMax = nullptr;
    CListCtrlEx* m_list = nullptr;
    QComboBox* m_preset = nullptr;
};
