/*
 * Lists the attributes of one map object in a two-column tree and can turn that object into a
 * project boundary. The window owns the shape it is given: SetShape frees the previous one,
 * refills the tree and sets the convert button's state, and the destructor frees the last. Closing
 * or Esc just hides the window and keeps the shape, whereas DestroyWindow leads to the destructor,
 * which resets the cursor tool and clears the layers' selection.
 */
#include "map/ui/DialogQuery.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "acquisition/GlobalOptions.h"
#include "foundation/AppServices.h"
#include "foundation/ui/WindowHelpers.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "canvas/Shape.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePolygon.h"
#include "project/Areas.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

const QString kQuerySection = QStringLiteral("Query");
constexpr unsigned kRedrawData = 1025;

} // namespace

CDialogQuery::CDialogQuery(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Query Object Information"));
    setObjectName(QStringLiteral("CDialogQuery"));
    auto* layout = new QVBoxLayout(this);

    grid = new QTreeWidget;
    grid->setObjectName(QString::number(IDC_PROPERTY_GRID));
    grid->setColumnCount(2);
    grid->header()->setVisible(false);
    grid->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grid->header()->setStretchLastSection(true);
    grid->setRootIsDecorated(true);
    grid->setAlternatingRowColors(false);   // the flat look
    grid->setMinimumSize(260, 200);
    layout->addWidget(grid);

    convertButton = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogNewFolder),
                                    QStringLiteral("Convert shape to boundary"));
    convertButton->setObjectName(QString::number(IDC_CONVERT_TO_BOUNDARY));
    convertButton->setEnabled(false);
    // Push buttons in a dialog answer Enter by default; without this, Enter could append a
    // boundary unasked.
    convertButton->setAutoDefault(false);
    connect(convertButton, &QPushButton::clicked, this, [this] { OnConvertToBoundary(); });
    layout->addWidget(convertButton);
}

CDialogQuery::~CDialogQuery()
{
    CSurveyApp* app = CSurveyApp::GetApp();
    if (app && app->options)
        app->options->cursorTool = 8;
    if (MapContext().layers)
        MapContext().layers->ClearSelection();
    AppServices().NotifyMainFrame(UM_REDRAW_MAP, 0);
    // A window that was never shown has not had its saved placement restored, so saving here would
    // overwrite it with a default one.
    if (m_initialised)
        SaveWindowPlacement(this, kQuerySection);
    delete m_shape;
    m_shape = nullptr;
    // Runs last, with the shape already freed, so GetShape gives the callback null.
    if (onDestroyed)
        onDestroyed(this);
}

void CDialogQuery::showEvent(QShowEvent* event)
{
    // Only the first show restores the placement; a show after a hide keeps the window where the
    // user left it.
    if (!m_initialised) {
        m_initialised = true;
        RestoreWindowPlacement(this, kQuerySection, false);
    }
    QDialog::showEvent(event);
}

void CDialogQuery::SetShape(CShape* shape)
{
    convertButton->setEnabled(false);
    // Passing the shape already held just lists it again; deleting it here would leave m_shape
    // dangling.
    if (shape != m_shape)
        delete m_shape;
    grid->clear();
    m_shape = shape;
    if (m_shape) {
        const int type = m_shape->GetType();
        convertButton->setEnabled(type == CShape::TypePolyline || type == CShape::TypePolygon);
        if (CShapeAttributes* attributes = m_shape->GetAttributes()) {
            auto* group = new QTreeWidgetItem(QStringList{QStringLiteral("Shape Attributes")});
            for (CShapeAttribute* a = attributes->GetFirst(); a; a = attributes->GetNext()) {
                if (a->name.isEmpty() || a->value.isEmpty())
                    continue;
                new QTreeWidgetItem(group, QStringList{a->name, a->value});
            }
            // The group must be in the tree first: spanning and expanding have no effect on an
            // item that belongs to no view.
            grid->addTopLevelItem(group);
            group->setFirstColumnSpanned(true);
            group->setExpanded(true);
        }
    }
    grid->viewport()->repaint();
}

void CDialogQuery::DestroyWindow()
{
    // Hidden at once because deleteLater waits for the event loop, which also lets a handler of
    // this window return before the object goes.
    hide();
    deleteLater();
}

void CDialogQuery::OnConvertToBoundary()
{
    CAreas* areas = ProjectLists().areas;
    if (!m_shape || !areas)
        return;
    const int type = m_shape->GetType();
    if (type != CShape::TypePolyline && type != CShape::TypePolygon)
        return;
    CArea* area = areas->AddNew();
    if (!area)
        return;
    // A polyline holds its points itself; a polygon holds them in its rings, the first of which
    // is the outline.
    if (type == CShape::TypePolyline)
        area->SetVertices(m_shape);
    else
        area->CopyVerticesFromShape(static_cast<const CShapePolygon*>(m_shape));
    CSurveyApp* app = CSurveyApp::GetApp();
    if (app) {
        app->SetModified(true);
        // RunDialog gets just a class name and a parent, so the new area is handed over in the
        // shared dialogSubject; the earlier value is put back afterwards for whoever set it.
        void* previous = ProjectLists().dialogSubject;
        ProjectLists().dialogSubject = area;
        app->RunDialog(QStringLiteral("CDialogBoundary"), this);
        ProjectLists().dialogSubject = previous;
    }
    AppServices().NotifyMainFrame(kRedrawData, 0);
    AppServices().NotifyMainFrame(UM_REFRESH_PROJECT, 0);
}

void CDialogQuery::reject()
{
    hide();
}

void CDialogQuery::closeEvent(QCloseEvent* event)
{
    event->ignore();   // the next Info click shows the window again
    hide();
}
