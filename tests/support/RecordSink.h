#pragma once
// The main window's part in the record road, for tests that host plug-ins: a message window that
// takes the raw data records posted to it, keeps them with the time each arrived, and frees them
// when it goes. Register it with RegisterMessageWindow() and hand the handle to the plug-in.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <memory>
#include <vector>

#include "acquisition/RawData.h"
#include "acquisition/RawDataDepth.h"
#include "foundation/HelperText.h"
#include "platform/WindowMessage.h"

namespace bvtest {

class CRecordSink : public QObject {
public:
    // Records posted but not yet delivered would go with the window's posted events and their
    // payloads with them: they are taken in first, so every posted record is freed.
    ~CRecordSink() override { QCoreApplication::sendPostedEvents(this, CWindowMessage::EventType()); }

    struct Arrival {
        std::unique_ptr<CRawData> record;
        double arrived;   // GetTimeSeconds() when the host's loop delivered it
        CRawData* operator->() const { return record.get(); }
    };

    bool event(QEvent* e) override
    {
        if (e->type() != CWindowMessage::EventType())
            return QObject::event(e);
        auto* m = static_cast<CWindowMessage*>(e);
        if (m->message == WM_USER && m->wParam == UM_RAW_DATA)
            records.push_back({std::unique_ptr<CRawData>(reinterpret_cast<CRawData*>(m->lParam)), GetTimeSeconds()});
        else if (m->message == WM_USER && m->lParam == 0)
            notices.push_back(m->wParam);
        return true;
    }

    // How many records of the type arrived.
    int Count(WORD type) const
    {
        int n = 0;
        for (const Arrival& a : records)
            n += a.record->type == type ? 1 : 0;
        return n;
    }

    // The records of one type, cast to their class, in the order they arrived.
    template <typename T>
    std::vector<const T*> Of(WORD type) const
    {
        std::vector<const T*> out;
        for (const Arrival& a : records)
            if (a.record->type == type)
                out.push_back(static_cast<const T*>(a.record.get()));
        return out;
    }

    // The high-frequency depths of the depth records.
    std::vector<double> Depths() const
    {
        std::vector<double> out;
        for (const CRawDataDepth* d : Of<CRawDataDepth>(RAWDATA_DEPTH))
            out.push_back(d->depthHi);
        return out;
    }

    // How many payload-free notices of the code arrived.
    int Notices(WPARAM code) const
    {
        int n = 0;
        for (WPARAM c : notices)
            n += c == code ? 1 : 0;
        return n;
    }

    std::vector<Arrival> records;
    std::vector<WPARAM> notices;   // the codes of WM_USER messages without payload
};

} // namespace bvtest
