#pragma once
// "Select Geoid Model": the geoid models of geo.db, red when their grid file is not in the Geoids
// folder. Models are added, copied, modified and deleted here; a model's grid is downloaded from
// the download server (profile "Downloads", value "Server") into the Geoids folder and unpacked
// there, or removed again. OK chooses the shown model.
//
// A model's file is a bare file name: names with a folder part are refused, so downloads, archive
// entries and uninstalls stay inside the Geoids folder.
#include <QDialog>
#include <QString>
#include <cstdint>

class CCfg;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CDialogSelectGeoid : public QDialog {
public:
    explicit CDialogSelectGeoid(QWidget* parent = nullptr, CCfg* cfg = nullptr);
    ~CDialogSelectGeoid() override;

    void SetSelectedGeoid(std::int32_t model) { m_selected = model; }
    // After OK: the chosen model; a model that is not installed is confirmed first (No gives 0).
    std::int32_t GetSelectedGeoid();

    // The download server when none is set in the profile.
    static QString DefaultServer();
    // True when the model's grid file is in the Geoids folder and not empty.
    static bool IsInstalled(const QString& file);

    QTreeWidget* List() const { return m_list; }
    QLineEdit* NameText() const { return m_name; }
    QLineEdit* FileText() const { return m_file; }
    QComboBox* CountryBox() const { return m_country; }
    QPushButton* OkButton() const { return m_ok; }
    // The context menu of a row (null when none); the caller owns it.
    QMenu* BuildContextMenu(QTreeWidgetItem* item);

    void FillList();
    void Reselect(std::int32_t model);
    void OnAdd(bool copy);
    void OnModify();
    void OnDelete();
    void OnOK();
    void OnCancel();
    // 0 when the model's grid was downloaded and installed.
    int OnDownload();
    void OnUninstall();
    void OnBrowse();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void reject() override;

private:
    void ShowProperties();
    void BeginEntry(bool adding, bool keepFile);
    void EndEntry();
    bool ValidateEntry();
    std::int32_t MarkedModel() const;

    CCfg* m_cfg;
    std::int32_t m_selected = 0;
    bool m_adding = false;
    bool m_modifying = false;
    QTreeWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_file = nullptr;
    QComboBox* m_country = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_ok = nullptr;
};
