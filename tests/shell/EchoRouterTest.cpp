// The router's road for echo-sample blocks: the sounder offset written into the block's header
// (never wrapped into its unsigned fields), a copy to the visible echogram pane of the channel,
// and the refresh code that reaches the visible panes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QTest>

#include "support/TestSupport.h"
#include "acquisition/RawDataBin.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "platform/WindowMessage.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Stands in for an echogram pane: keeps the header bytes of every block and the codes it got.
class CPaneCatcher : public QWidget {
public:
    using QWidget::QWidget;
    bool event(QEvent* e) override
    {
        if (e->type() != CWindowMessage::EventType())
            return QWidget::event(e);
        auto* m = static_cast<CWindowMessage*>(e);
        codes.push_back(static_cast<unsigned>(m->wParam));
        if (m->wParam == 1074) {
            auto* record = reinterpret_cast<CRawDataBin*>(m->lParam);
            blocks.push_back(QByteArray(reinterpret_cast<const char*>(record->data), static_cast<int>(record->size)));
            delete record;
        }
        return true;
    }
    std::vector<unsigned> codes;
    std::vector<QByteArray> blocks;
};

QByteArray Block(char channel, quint32 depth, quint16 draft)
{
    QByteArray b(60, '\0');
    b[5] = channel;
    for (int i = 0; i < 4; ++i)
        b[18 + i] = char(depth >> (24 - 8 * i));
    b[22] = char(draft >> 8);
    b[23] = char(draft);
    return b;
}

quint32 Depth(const QByteArray& b)
{
    return (quint32(quint8(b[18])) << 24) | (quint32(quint8(b[19])) << 16) | (quint32(quint8(b[20])) << 8) | quint8(b[21]);
}

quint16 Draft(const QByteArray& b)
{
    return static_cast<quint16>((quint8(b[22]) << 8) | quint8(b[23]));
}

void Drain()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct Survey {
    Survey()
    {
        app.InitCollections();
        for (int id : {161, 162, 163})
            app.shellSlots.panes[id] = [this, id](QWidget* parent) {
                auto* c = new CPaneCatcher(parent);
                catchers[id] = c;
                return c;
            };
        const QString folder = bvtest::NewTempFolder(QStringLiteral("echorouter"));
        CreateProjectFolders(folder);
        app.OpenProject(folder + QStringLiteral("/Echo.prj"));
        frame = std::make_unique<CMainFrame>(&app);
        frame->show();
    }
    void Offset(double metres)
    {
        CCalibrationSettings c;
        app.config->GetCalibration(c);
        c.enableOffsetSounder = 1;
        c.offsetSounder = metres;
        app.config->SetCalibration(c);
    }
    void Post(const QByteArray& payload)
    {
        auto* r = new CRawDataBin;
        r->SetData(payload.constData(), static_cast<DWORD>(payload.size()));
        ASSERT_TRUE(PostRawData(frame.get(), r, 1.7e9, 0.0, 0, 0));
        Drain();
    }
    CSurveyApp app;
    std::map<int, CPaneCatcher*> catchers;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace

TEST(EchoRouter, SounderOffsetAndPanes)
{
    Survey s;
    // Hidden panes get nothing.
    s.Post(Block('2', 1000, 0x0102));
    EXPECT_TRUE(s.catchers[161]->blocks.empty());

    s.frame->Pane(161)->show();
    s.frame->Pane(163)->show();
    Drain();
    const struct {
        double offset;
        quint32 depth;
        quint16 draft;
    } cases[] = {
        {0.0, 1000, 0x0102},     // no offset: unchanged
        {0.5, 1050, 50},         // 50 cm written into the draft and added to the depth
        {-0.25, 975, 0x0102},    // a negative offset is taken off the depth; the draft stays
        {-20.0, 0, 0x0102},      // never below 0 (no wrap to 4 294 965 296)
        {-0.004, 1000, 0x0102},  // less than a centimetre: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        s.Offset(c.offset);
        s.catchers[161]->blocks.clear();
        s.Post(Block('2', 1000, 0x0102));
        ASSERT_EQ(s.catchers[161]->blocks.size(), 1u);
        EXPECT_EQ(Depth(s.catchers[161]->blocks[0]), c.depth);
        EXPECT_EQ(Draft(s.catchers[161]->blocks[0]), c.draft);
    }
    // Sub-bottom blocks go to their pane untouched; high-frequency blocks to the (hidden) hi pane.
    s.catchers[161]->blocks.clear();
    s.Post(Block('3', 1000, 7));
    s.Post(Block('1', 1000, 7));
    ASSERT_EQ(s.catchers[163]->blocks.size(), 1u);
    EXPECT_EQ(Depth(s.catchers[163]->blocks[0]), 1000u);
    EXPECT_TRUE(s.catchers[161]->blocks.empty());
    EXPECT_TRUE(s.catchers[162]->blocks.empty());

    // Code 1118 reaches the visible panes.
    PostWindowMessage(s.frame.get(), WM_USER, 1118, 0);
    Drain();
    EXPECT_EQ(s.catchers[161]->codes.back(), 1118u);
    EXPECT_EQ(s.catchers[163]->codes.back(), 1118u);
    EXPECT_TRUE(s.catchers[162]->codes.empty());
}
