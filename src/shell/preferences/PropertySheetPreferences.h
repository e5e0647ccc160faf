#pragma once
// The program's settings window "Preferences": ten pages in a fixed order. It drives its pages
// through their first show, activation, leaving and OK (see CPropertyPage); Cancel calls none
// of them. The caller decides what is written to disk afterwards.
#include <QDialog>
#include <vector>

class CPropertyPage;
class CSurveyApp;
class QPushButton;
class QTabWidget;

class CPropertySheetPreferences : public QDialog {
public:
    // Tabs, in order.
    enum Tab { Units, Devices, Calibration, Rtk, Map, Misc, Alarms, Ecdis, Grid, SideScan, TabCount };

    explicit CPropertySheetPreferences(CSurveyApp* app, QWidget* parent = nullptr);
    ~CPropertySheetPreferences() override;

    // The page shown first (before exec).
    void SetActivePage(int tab);
    CPropertyPage* Page(int tab) const { return m_pages[static_cast<size_t>(tab)]; }
    QTabWidget* Tabs() const { return m_tabs; }
    // True once the page was shown.
    bool WasShown(int tab) const { return m_shown[static_cast<size_t>(tab)]; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The pages of tabs 3, 4 and 10.
    void CreateLaterPages(CSurveyApp* app);
    void Activate(int tab);
    void OnTabChanged(int tab);

    QTabWidget* m_tabs = nullptr;
    std::vector<CPropertyPage*> m_pages;
    std::vector<bool> m_shown;
    int m_active = -1;
    int m_start = 0;
    bool m_switching = false;
};
