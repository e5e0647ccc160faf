#pragma once
// "Query Object Information": the Info tool's window. It lists the attributes of the map object
// under the click as a two-column property grid and turns a polyline or polygon into a project
// boundary. Modeless and owned by the map view: created at the first Info click, filled at each,
// hidden by its close box or Esc, and destroyed on a right click in Info mode (DestroyWindow),
// after which it deletes itself.
#include <QDialog>
#include <functional>

class CShape;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CDialogQuery : public QDialog {
public:
    enum { IDD = 602 };
    enum : int { IDC_PROPERTY_GRID = 1429, IDC_CONVERT_TO_BOUNDARY = 1436 };

    explicit CDialogQuery(QWidget* parent = nullptr);
    // Puts the map back into Drag Map, clears the selection of every layer's shapes, asks for a
    // full redraw, saves the placement and calls onDestroyed.
    ~CDialogQuery() override;

    // Takes ownership of the shape (or null), deleting the one held so far, and lists its
    // attributes with a name and a value.
    void SetShape(CShape* shape);
    CShape* GetShape() const { return m_shape; }

    // The window goes away: it deletes itself once the events queued for it are handled.
    void DestroyWindow();

    // Appends a boundary with the shape's vertices to the project, opens the boundary dialog on
    // it and asks the main frame to redraw the map data and rebuild the project explorer. The
    // boundary stays whatever the dialog returns.
    void OnConvertToBoundary();

    // Called from the destructor with this window: the view forgets its pointer here.
    std::function<void(CDialogQuery*)> onDestroyed;

    QTreeWidget* grid = nullptr;
    QPushButton* convertButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    CShape* m_shape = nullptr;
    bool m_initialised = false;
};
