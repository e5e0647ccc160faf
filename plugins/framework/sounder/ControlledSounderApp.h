#pragma once
// The application object of a sounder that is commanded through a dialogue and has a control
// panel. The worker thread drives the dialogue state machines over the link (lines and the
// time in, bytes, trace entries and panel values out); the panel lives on the host's
// user-interface thread and gets its values as queued window messages (WM_USER, key, value),
// so the worker never waits for it and a stop never waits for the panel. The panel hands its
// settings back as a list under the lock and wakes the worker; a list handed over before the
// previous one was applied replaces it.
#include <QString>
#include <chrono>
#include <optional>

#include "framework/sounder/ControlDialogue.h"
#include "framework/sounder/SounderApp.h"

class CControlledSounderApp : public CSounderApp {
public:
    CControlledSounderApp(const QString& shortName, const Profile& profile, const QString& panelCaption);

    // The settings read from the sounder (shared with the panel, guarded).
    bvsounder::CSettingsTable settings;

    // From the panel (user-interface thread): the list to apply.
    void HandOverSettings(bvsounder::SettingList list);
    // The integer parameter "units" (9001 metres, 9002 feet).
    long UnitCode() const;

    const QString& PanelCaption() const { return m_panelCaption; }

    // Milliseconds of the steady clock.
    static std::uint64_t NowMs()
    {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }

protected:
    bvsounder::SounderReading Decode(const QByteArray&) override { return {}; }

    // Sends the step's bytes, writes its trace entries, posts its panel values; then clears it.
    void Emit(bvsounder::DialogueStep& step);
    // The list handed over, if any (taken under the lock).
    std::optional<bvsounder::SettingList> TakeHandedOver();

    // Runs a dialogue until it finishes or the plug-in is stopped, reading lines with the
    // dialogue read time-out. False when stopped first.
    template <class Dialogue> bool RunDialogue(Dialogue& dialogue)
    {
        bvsounder::DialogueStep step;
        dialogue.Start(NowMs(), step);
        Emit(step);
        m_profile.readTimeoutMs = kDialogueReadMs;
        while (!dialogue.Finished()) {
            if (GetState() != PLUGIN_STATE_RUNNING)
                return false;
            QString line;
            if (ReadLine(line) == 0)
                dialogue.OnLine(std::string_view(line.toLatin1().constData()), NowMs(), step);
            dialogue.OnTime(NowMs(), step);
            Emit(step);
        }
        m_profile.readTimeoutMs = kProcessReadMs;
        return true;
    }
    // Purges the serial port's buffers both ways (look-ahead included), when a serial port is open.
    void PurgeSerial();

    static constexpr int kDialogueReadMs = 200;
    static constexpr int kProcessReadMs = 500;

private:
    QString m_panelCaption;
    std::optional<bvsounder::SettingList> m_handedOver;   // guarded by lock
};
