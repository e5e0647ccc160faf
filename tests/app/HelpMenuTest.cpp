// The Help menu's commands that leave the program, chosen from the main window's menu bar: the
// data folder goes to the desktop, and where nothing can show it, or no manual is installed, the
// user is told so.
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

#include "AppSetUp.h"
#include "platform/PlatformPaths.h"

namespace {

QAction* HelpItem(QMenuBar* bar, const QString& item)
{
    for (QAction* top : bar->actions())
        if (top->menu() && top->text().remove(QLatin1Char('&')) == QLatin1String("Help"))
            for (QAction* a : top->menu()->actions())
                if (a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) == item)
                    return a;
    return nullptr;
}

// Runs the command and returns the texts of the message boxes it showed (each closed with OK).
QStringList MessagesOf(QAction* command)
{
    QStringList said;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said << box->text();
            box->accept();
        }
    });
    answer.start();
    command->trigger();
    return said;
}

} // namespace

// Not file-local: takes the desktop's requests to open a local file or folder.
class CDesktopRequests : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }
};

TEST(HelpMenu, DataFolderToTheDesktopAndMessagesWhereNothingOpens)
{
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame));
        QAction* folder = HelpItem(frame->menuBar(), QStringLiteral("Open Program Data Folder..."));
        QAction* manual = HelpItem(frame->menuBar(), QStringLiteral("User Manual..."));
        ASSERT_NE(folder, nullptr);
        ASSERT_NE(manual, nullptr);
        const QString data = bvplatform::CommonDataFolder();
        ASSERT_TRUE(QFileInfo(data).isDir());

        // The desktop is asked to show the folder, and nothing else is said.
        CDesktopRequests desktop;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "Open");
        EXPECT_EQ(MessagesOf(folder), QStringList());
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        EXPECT_EQ(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(data)});

        // The offscreen platform shows no folders: the user is told where the folder is.
        const QStringList unopened = MessagesOf(folder);
        ASSERT_EQ(unopened.size(), 1);
        EXPECT_EQ(unopened[0], QStringLiteral("The program data folder %1 could not be opened: this desktop has no "
                                              "program set up to show folders.")
                                   .arg(data));

        // The staged program ships no manual.
        EXPECT_EQ(MessagesOf(manual), QStringList{QStringLiteral("No user manual is installed with this program.")});
    }
    CWiring::UnplugAll(app, objects);
}

#include "HelpMenuTest.moc"
