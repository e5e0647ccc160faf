/*
 * Builds a clickable label whose link points at a local manual page and opens it with the
 * desktop's own handler; the one-argument form only supplies the standard text and page name.
 */
#include "project/ui/ProjectHelpLink.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include "geodesy/Cfg.h"

QLabel* NewProjectHelpLink(QWidget* parent)
{
    return NewProjectHelpLink(parent, QStringLiteral("Click here to view the documentation on projects in Bathovista."),
                              QStringLiteral("projects"));
}

QLabel* NewProjectHelpLink(QWidget* parent, const QString& text, const QString& pageName)
{
    // The manual is installed beside the program: <program root>/Help/<page>.html.
    const QString page = GetProgramRoot() + QStringLiteral("Help/") + pageName + QStringLiteral(".html");
    // Both parts are escaped because they land inside HTML: a text such as "A & B" would otherwise
    // be read as markup.
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(QUrl::fromLocalFile(page).toString().toHtmlEscaped(), text.toHtmlEscaped()),
                            parent);
    link->setObjectName(QStringLiteral("1378"));
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label is also the connection's context object, so the handler goes away with it.
    QObject::connect(link, &QLabel::linkActivated, link, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    return link;
}
