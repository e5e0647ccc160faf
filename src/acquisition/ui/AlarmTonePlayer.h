#pragma once
// Alarm tones played asynchronously on the default audio output: a request returns at once, the
// tones of one tick play one after the other, and a tone already waiting is not queued twice, so
// five raised alarms never hold up the main thread. Without an audio output the player only
// notes once in the log that tones cannot be played.
#include <QByteArray>
#include <QObject>
#include <deque>
#include <memory>

#include "acquisition/Alarms.h"

class QAudioSink;
class QBuffer;

class CAlarmTonePlayer : public QObject, public IAlarmTone {
public:
    static constexpr int kSampleRate = 22050;

    explicit CAlarmTonePlayer(QObject* parent = nullptr);
    ~CAlarmTonePlayer() override;

    void PlayTone(int frequency, int milliseconds) override;

    // 16-bit signed mono samples of a sine tone at kSampleRate, faded in and out over 5 ms.
    static QByteArray Synthesize(int frequency, int milliseconds);

    // The tone playing now (0 when none) and the tones waiting.
    int Playing() const { return m_playing; }
    std::size_t Waiting() const { return m_waiting.size(); }
    bool HasOutput() const { return m_hasOutput; }

protected:
    // Starts the output of one tone; false when there is no output. Calls Finished() when done.
    virtual bool StartOutput(const QByteArray& samples);
    void Finished();

private:
    struct Tone {
        int frequency;
        int milliseconds;
    };
    void StartNext();

    std::deque<Tone> m_waiting;
    int m_playing = 0;
    bool m_hasOutput = true;
    bool m_noted = false;
    QAudioSink* m_sink = nullptr;
    QBuffer* m_buffer = nullptr;
    QByteArray m_samples;
};
