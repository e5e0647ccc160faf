#include "project/ui/ProjectHelpLink.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include "geodesy/Cfg.h"

QLabel* NewProjectHelpLink(QWidget* parent)
{
    // The manual is installed beside the program: <program root>/Help/projects.html.
    const QString page = GetProgramRoot() + QStringLiteral("Help/projects.html");
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">Click here to view the documentation on projects in "
                                           "Bathovista.</a>")
                                .arg(QUrl::fromLocalFile(page).toString().toHtmlEscaped()),
                            parent);
    link->setObjectName(QStringLiteral("1378"));
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QObject::connect(link, &QLabel::linkActivated, link, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    return link;
}
