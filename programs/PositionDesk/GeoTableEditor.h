#pragma once
// The editors of geo.db's catalogue tables: ellipsoids, datums, grids, reference frames and
// countries, and the pickers of correction grids and prime meridians. One dialog class serves them
// all, each table described by a table of its fields; it runs either as a manager (browse, add,
// add a copy, modify, delete) or as a picker (SetSelectedId before, GetSelectedId after OK).
// It is each of the seven selection windows: CDialogSelectEllipsoid ("Tervaloquine Coordinate
// Calculator - Ellipsoid", tblEllipsoids), CDialogSelectDatum ("Select Datum", tblDatums),
// CDialogSelectGrid ("Select Grid", tblGrids), CDialogSelectFrame ("Select Frame", tblFrames),
// CDialogSelectCountry ("Select Country", tblCountries), CDialogSelectCorrection ("Select
// Correction Grid", tblCorrectionGrids) and CDialogSelectMeridian ("Select Prime Meridian",
// tblPrimeMeridians).
//
// Every step opens a connection of its own, so geo.db is never held while the dialog waits for
// the user. Typed values are bound as statement parameters; a number field must hold a number.
// Rows made here take ids above 50000 (the first 50001, then the highest plus 1). A row that
// other rows use cannot be deleted: the message names the rows that use it.
//
// Controls carry their numbers as object names ("1010" the name field, "1063" Add, "1061" Modify,
// "1064" Delete, "1" OK or Save, "2" Cancel); the context menu's actions are named "32786"
// Modify, "32787" Add, "32789" Add Copy and "32788" Delete.
#include <QDialog>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CPositionDeskApp;
class QTreeWidget;
class QTreeWidgetItem;

class CGeoTableEditor : public QDialog {
public:
    enum class Table { Ellipsoids, Datums, Grids, Frames, Countries, CorrectionGrids, PrimeMeridians };
    enum class Mode { Browsing, Adding, Modifying };

    CGeoTableEditor(Table table, CPositionDeskApp& app, QWidget* parent = nullptr);
    ~CGeoTableEditor() override;

    // The row to select when the dialog opens; after OK, the chosen row (0: none).
    void SetSelectedId(std::int32_t id) { m_selected = id; }
    std::int32_t GetSelectedId() const { return m_selected; }
    // Grids: the datum of the grid last shown.
    std::int32_t GetDatumId() const;
    // Datums: the list starts with a " Show all datums" row (id 0).
    void SetFilterMode(bool on) { m_filterMode = on; }

    Table GetTable() const { return m_table; }
    Mode GetMode() const { return m_mode; }
    QTreeWidget* List() const { return m_list; }

    // Commands.
    void BeginAdd();
    void BeginAddCopy();
    void BeginModify();
    void DeleteSelected();

    // Picks a row of another table for a reference field (the id in and out); false for Cancel.
    // Unset: the editor of that table runs as a picker.
    std::function<bool(Table table, std::int32_t& id)> pickReference;
    // Chooses a file to open, starting at the given path; empty for Cancel. Unset: a file dialog.
    std::function<QString(const QString& start, const QString& filter)> chooseFile;

    void accept() override;
    void reject() override;

    struct Field;
    struct Definition;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Widgets;

    void Build();
    void FillList();
    void FillChoices();
    void LoadSelected();
    void SelectRow(std::int32_t id);
    void ReadSelection();
    void OnCurrentChanged(QTreeWidgetItem* item);
    void OnDoubleClick(QTreeWidgetItem* item);
    void OnContextMenu(const QPoint& at);
    void OnHeaderClicked(int column);
    void OnSelectReference(int field);
    void OnBrowse(int field);
    void OnChoiceChanged(int field);
    void OnFilter(Table table, bool reset);
    void OpenFields();
    void EndEdit();
    bool Save();
    bool ValidateFields();
    bool InsertRow();
    bool UpdateRow();
    double NumberOf(std::size_t field) const;
    void UpdateParameterLabels();
    bool FieldIsOpen(int field) const;
    unsigned ProjectionMask() const;
    int FieldIndex(const char* column) const;
    QString ReferenceName(Table table, std::int32_t id) const;
    QString UsedBy(std::int32_t id) const;
    void Message(const QString& text);
    bool Ask(const QString& text);

    const Table m_table;
    const Definition& m_def;
    CPositionDeskApp& m_app;
    std::int32_t m_selected = 0;
    bool m_filterMode = false;
    bool m_opened = false;
    Mode m_mode = Mode::Browsing;
    int m_sortKey = 2;         // grids: 1 number, 2 country, 3 name
    int m_sortDescending = 1;
    std::int32_t m_countryFilter = 0;
    std::int32_t m_datumFilter = 0;
    unsigned m_mask = 0xFFFFFFFFu;   // grids: the parameters of the projection method
    QTreeWidget* m_list = nullptr;
    std::unique_ptr<Widgets> m_w;
};
