#pragma once
// One picture per sounding set: a column of 1000 by 500 pixel panels, each the set's depth graph
// or an echogram of one channel of its raw data, saved as PNG, GIF, JPEG, TIFF or BMP.
#include <QDialog>
#include <QImage>

class CConfiguration;
class CRawDataFiles;
class CSounding;
class CSoundings;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;

class CDialogExportEchograms : public QDialog {
public:
    struct Context {
        CSoundings* soundings = nullptr;
        CRawDataFiles* files = nullptr;
        CConfiguration* config = nullptr;
        int verticalUnit = 9001;
        bool showComments = false;
    };
    CDialogExportEchograms(const Context& context, QWidget* parent = nullptr);

    // The sets to export ("NAME;NAME;"), set by the opener.
    void SetSelection(const QString& selection);
    void SetOutputFolder(const QString& folder);
    // The bit mask of the ticked panels: 8 graph, 1 high, 2 low frequency, 4 sub-bottom.
    int Panels() const;
    // The picture of one set for a panel mask; null when it cannot be made.
    QImage Picture(CSounding* set, int panels) const;
    // The output path of a set with the chosen format.
    QString OutputPath(const CSounding& set) const;

protected:
    void accept() override;

private:
    int Export();
    bool DrawEchogramPanel(CSounding* set, int channel, QImage& panel) const;
    bool DrawGraphPanel(CSounding* set, QImage& panel) const;

    Context m_context;
    QLineEdit* m_folder;
    QLineEdit* m_selection;
    QCheckBox* m_replace;
    QComboBox* m_format;
    QTreeWidget* m_tree;
};
