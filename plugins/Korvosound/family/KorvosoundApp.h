#pragma once
// Single- and dual-frequency echosounders and altimeters of the Korvosound family on a serial
// line: at start the sounder is put into command mode, its settings read (and its two transmit
// frequencies, in dual operation), its output selected and started; then its depths, pitch and
// roll, NMEA positions and echogram blocks (text blocks or binary frames) become records, and
// settings changed in the control panel go out at the next check (every 500 ms). At stop the
// sounder is brought back to its prompt. The 400 series (series400) has a smaller command set,
// reads its settings with "#info", sends text output only and is left pinging at stop.
//
// The control panel is made by StartPlugin and destroyed by StopPlugin on the host's
// user-interface thread; the worker only posts refresh requests to it.
#include <memory>
#include <vector>

#include "Korvosound/protocol/KorvosoundCommands.h"
#include "Korvosound/family/KorvosoundPanel.h"
#include "Korvosound/protocol/KorvosoundStream.h"
#include "framework/PluginApp.h"

class CNMEAParser;

class CKorvosoundApp : public CPluginApp, protected bvkorvo::ICommandPort {
public:
    explicit CKorvosoundApp(const QString& shortName = QStringLiteral("Korvosound"), bool series400 = false);
    ~CKorvosoundApp() override;

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    int GetPluginType() const override;

    // The operating mode of the settings (parameter "Mode"; 0 when absent).
    int GetMode() const;

    // How long a command waits for its answer: 2000 ms, or the milliseconds of the environment
    // variable BV_KORVOSOUND_REPLY_MS (tests of a silent sounder).
    static std::uint64_t ReplyDeadlineMs();

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;
    void OnCreateWindow() override;
    void OnDestroyWindow() override;

    // The command link.
    bool IsOpen() override;
    void Purge() override;
    void Write(const std::string& bytes) override;
    bool Read(std::string& bytes, int waitMs, bool interruptible) override;
    std::uint64_t NowMs() override;
    bool Stopping() override;
    void Log(int level, const QString& text) override;
    void RefreshPanel() override;

    // Turns the decoder's outputs into records and trace entries.
    void Deliver(std::vector<bvkorvo::Output>& outputs, double time);

    std::unique_ptr<CNMEAParser> m_parser;
    bvkorvo::CKorvosoundStream m_stream;
    bvkorvo::CCommandDialogue m_dialogue;
    std::uint64_t m_lastCheck = 0;
    std::vector<bvkorvo::Output> m_outputs;
    bool m_series400;
    bool m_skipToLineEnd = false;   // the rest of a line cut by the time-out is still to come
    CPanelLink m_panel;

public:
    // The panel while the plug-in runs (tests).
    bool HasPanel() const { return m_panel.Exists(); }
};
