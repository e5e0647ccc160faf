#pragma once
// A colour button of the settings pages and dialogs: it shows its colour, and a click opens a
// palette of 5 columns with a "Custom..." entry for the full colour dialog. Colours are 24-bit
// values with red in the low byte (0x0000FF is red); black until set.
#include <QPushButton>
#include <functional>

#include "platform/WinTypes.h"

class QMenu;

class CColorButton : public QPushButton {
public:
    explicit CColorButton(QWidget* parent = nullptr);

    COLORREF Color() const { return m_color; }
    void SetColor(COLORREF color);

    static QColor ToQColor(COLORREF color);
    static COLORREF FromQColor(const QColor& color);

    // The palette popup (for tests); "Custom..." is its action named "Custom".
    QMenu* Popup() const { return m_menu; }
    // Replaces the full colour dialog (tests): returns false when cancelled.
    std::function<bool(QColor&)> customDialog;

private:
    void UpdateFace();
    void OnCustom();

    COLORREF m_color = 0x000000;
    QMenu* m_menu = nullptr;
};
