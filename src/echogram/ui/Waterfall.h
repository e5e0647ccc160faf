#pragma once
// The waterfall display of a side-scan recording: port channel on the left, starboard on the
// right, the nadir in the middle and one image row per starboard ping, the first ping at the
// bottom. The picture is a fixed 2000 x 1000 image rebuilt from the file on every paint and
// stretched into the window less 2 pixels on every side.
#include <QDialog>
#include <QImage>
#include <QWidget>
#include <memory>

#include "echogram/Heatmap.h"

class CSideScanFile;

class CWaterfall : public QWidget {
public:
    static constexpr int kImageWidth = 2000;
    static constexpr int kImageHeight = 1000;

    explicit CWaterfall(QWidget* parent = nullptr);

    // The file drawn (not owned); null draws nothing.
    void SetSideScanFile(CSideScanFile* file);
    CSideScanFile* SideScanFile() const { return m_file; }
    const CHeatmap& Palette() const { return m_palette; }

    // The image of the file: premultiplied ARGB, pixels no ping reaches fully transparent. A null
    // image when the file has no ranges. Pings are read in list order until the first without
    // samples or until 1000 rows are drawn.
    static QImage RenderImage(CSideScanFile& file, const CHeatmap& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CSideScanFile* m_file = nullptr;
    CHeatmap m_palette;
};

// "Waterfall Display (Side Scan Sonar)": the side-scan file (".bvs") beside a file of the project
// (a raw data file or a side-scan layer's matrix), in a waterfall window. Without a loadable
// ".bvs" the window stays white.
class CDialogWaterfall : public QDialog {
public:
    enum { IDD = 808 };
    CDialogWaterfall(const QString& path, QWidget* parent = nullptr);
    ~CDialogWaterfall() override;

    CWaterfall* Waterfall() const { return m_waterfall; }
    // The loaded file, or null.
    CSideScanFile* File() const { return m_file.get(); }

private:
    void Load(const QString& path);

    CWaterfall* m_waterfall;
    std::unique_ptr<CSideScanFile> m_file;
};
