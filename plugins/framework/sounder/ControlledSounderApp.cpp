/*
 * Moves settings and dialogue output between the worker, the link and the panel. A list from the
 * panel waits in one slot under the lock until the worker takes it, and the wake event tells the
 * worker to look. In the other direction a dialogue step is emptied in a fixed order: bytes to the
 * link, then trace entries, then panel messages.
 */
#include "framework/sounder/ControlledSounderApp.h"

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/MFCSerial.h"
#include "framework/PluginHelpers.h"
#include "platform/Messages.h"

CControlledSounderApp::CControlledSounderApp(const QString& shortName, const Profile& profile,
                                             const QString& panelCaption)
    : CSounderApp(shortName, profile), m_panelCaption(panelCaption)
{
}

void CControlledSounderApp::HandOverSettings(bvsounder::SettingList list)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        m_handedOver = std::move(list);
    }
    // Set after the lock is released, so the list is in place and the woken worker does not block
    // on this thread.
    if (auto wake = wakeEvent)
        wake->Set();
}

std::optional<bvsounder::SettingList> CControlledSounderApp::TakeHandedOver()
{
    std::lock_guard<std::mutex> guard(lock);
    std::optional<bvsounder::SettingList> list;
    // The swap leaves the slot empty, so a list is taken once. A handed-over list without entries
    // still comes back as a value, distinct from nothing handed over.
    list.swap(m_handedOver);
    return list;
}

long CControlledSounderApp::UnitCode() const
{
    return ParameterNumber(QStringLiteral("units"), 10, 9001);
}

void CControlledSounderApp::Emit(bvsounder::DialogueStep& step)
{
    for (const std::string& bytes : step.writes)
        Write(bytes.data(), static_cast<int>(bytes.size()));
    for (const bvsounder::DialogueLog& log : step.logs)
        WriteLogText(GetTimeSeconds(), log.level, QStringLiteral("General"), QString::fromLatin1(log.text.c_str()));
    if (!step.panel.empty()) {
        // Looked up each time: a panel closed meanwhile simply receives nothing.
        HWND panel = FindWindowW(m_panelCaption);
        for (const auto& [key, value] : step.panel)
            PostMessageW(panel, WM_USER, static_cast<WPARAM>(key), static_cast<LPARAM>(value));
    }
    // RunDialogue passes the same step on every turn; left uncleared, its commands would be sent
    // again.
    step.Clear();
}

void CControlledSounderApp::PurgeSerial()
{
    if (config.connection == 0 && serial && serial->IsOpen()) {
        serial->PurgeRx();
        serial->PurgeTx();
    }
}
