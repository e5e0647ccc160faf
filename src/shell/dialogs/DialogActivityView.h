#pragma once
// "Activity View Settings": the text colours of the activity pane's line kinds. Each colour shows
// on a sample line; "Select..." picks a new one. OK stores the "activityView" settings and has the
// main window reload the pane's tabs (code 1115); Cancel stores nothing.
#include <QDialog>

#include "foundation/DisplaySettings.h"

class CSurveyApp;
class QColorDialog;
class QLineEdit;

class CDialogActivityView : public QDialog {
public:
    explicit CDialogActivityView(CSurveyApp* app, QWidget* parent = nullptr);

    // The five colours in dialog order: information, log, warning, success, error.
    static constexpr int kFields = 5;
    QLineEdit* Sample(int field) const { return m_samples[field]; }
    COLORREF Color(int field) const;
    const CActivityViewSettings& Record() const { return m_record; }

    // "Select..." of a field: the colour dialog on its colour; a chosen colour shows at once.
    void OnSelect(int field);
    // The colour dialog while OnSelect runs it (null otherwise).
    QColorDialog* ColorDialog() const { return m_colorDialog; }

    void accept() override;

    // A 24-bit colour (red in the low byte) as a Qt colour and back.
    static QColor ToColor(COLORREF colour);
    static COLORREF FromColor(const QColor& colour);

private:
    COLORREF& Field(int field);
    void ShowColor(int field);

    CSurveyApp* m_app;
    CActivityViewSettings m_record;
    QLineEdit* m_samples[kFields] = {};
    QColorDialog* m_colorDialog = nullptr;
};
