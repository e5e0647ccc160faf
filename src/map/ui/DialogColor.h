#pragma once
// "Edit Color Range": the lower and upper depth and the colour of one range of a colour set,
// edited in place on OK (no check of the values).
#include <QDialog>
#include <cstdint>

struct CColorRange;
class QLineEdit;
class QPushButton;

class CDialogColor : public QDialog {
public:
    explicit CDialogColor(CColorRange* range, QWidget* parent = nullptr);

    QLineEdit* LowerEdit() const { return m_lower; }
    QLineEdit* UpperEdit() const { return m_upper; }
    QPushButton* ColorButton() const { return m_color; }
    uint32_t GetColor() const { return m_colour; }
    // The picker's colour (0x00BBGGRR), as the colour chooser would set it.
    void SetColor(uint32_t colour);

    void accept() override;

private:
    void ChooseColor();

    CColorRange* m_range;
    QLineEdit* m_lower;
    QLineEdit* m_upper;
    QPushButton* m_color;
    uint32_t m_colour = 0;
};
