#include "processing/ui/ProcessingUi.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include "foundation/AppServices.h"
#include "geodesy/Cfg.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

QLabel* NewProcessingHelpLink(const QString& text, const QString& page, QWidget* parent)
{
    const QString file = GetProgramRoot() + QStringLiteral("Help/") + page + QStringLiteral(".html");
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(QUrl::fromLocalFile(file).toString().toHtmlEscaped(), text.toHtmlEscaped()),
                            parent);
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QObject::connect(link, &QLabel::linkActivated, link, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    return link;
}

void NotifyMainWindow(CSurveyApp* app, unsigned code)
{
    if (!app)
        return;
    if (CMainFrame* frame = app->GetMainFrame()) {
        frame->OnUser(code, 0);
        return;
    }
    if (code == UM_REFRESH_PROJECT && app->shellSlots.refreshProjectExplorer)
        app->shellSlots.refreshProjectExplorer();
    else if (app->shellSlots.mapView)
        app->shellSlots.mapView(code, 0);
}
