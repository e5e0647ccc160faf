#pragma once
// The instant cross section: a small window beside the map that shows the profile of the first
// visible matrix under the line being drawn with the cross-section tool, sampled every 0.1 map
// units and plotted against the distance along the line. The map view makes it on first use,
// hands it the line and refreshes it while the line is drawn.
#include <QDialog>

#include "map/ui/SurveyView.h"

class CGrid;
class CMFCGraph;

class CDialogCrossSection : public QDialog, public IMapToolWindow {
public:
    static constexpr int IDD = 948;
    static constexpr int IDC_GRAPH = 1265;
    static constexpr double kStep = 0.1;

    explicit CDialogCrossSection(QWidget* parent = nullptr);
    ~CDialogCrossSection() override;

    // IMapToolWindow
    QWidget* Widget() override { return this; }
    void SetLine(double x1, double y1, double x2, double y2) override;
    void Update(bool focus) override;

    // The first visible matrix layer whose extent the line crosses or holds an end of; null when none.
    CGrid* FindMatrix() const;
    // Samples the matrix under the line and plots the profile.
    void ScaleAxes();
    CMFCGraph* Graph() const { return m_graph; }

    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Saves the placement and puts the map back to its default tool.
    void OnClose();

    CMFCGraph* m_graph = nullptr;
    bool m_initialised = false;
};
