/*
 * Queues tone requests, turns each into samples and feeds them to one audio sink. PlayTone starts
 * the queue when nothing plays; the sink's state change then leads through Finished to StartNext
 * for the next tone. m_playing, the current frequency or 0, decides whether a request starts
 * output or waits.
 */
#include "acquisition/ui/AlarmTonePlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

CAlarmTonePlayer::CAlarmTonePlayer(QObject* parent) : QObject(parent) {}

CAlarmTonePlayer::~CAlarmTonePlayer()
{
    if (m_sink)
        m_sink->stop();
}

QByteArray CAlarmTonePlayer::Synthesize(int frequency, int milliseconds)
{
    // The product is formed in 64 bits because it would overflow int above 97391 ms. 100 ms gives
    // 2205 samples, or 4410 bytes.
    const int count = std::max(0, static_cast<int>(static_cast<long long>(kSampleRate) * milliseconds / 1000));
    const int fade = kSampleRate / 200;   // 5 ms: no click at either end
    QByteArray out(count * 2, '\0');
    auto* samples = reinterpret_cast<qint16*>(out.data());
    for (int i = 0; i < count; ++i) {
        double gain = 0.5;
        if (i < fade)
            gain *= static_cast<double>(i) / fade;
        else if (count - 1 - i < fade)
            gain *= static_cast<double>(count - 1 - i) / fade;
        const double value = std::sin(2.0 * std::numbers::pi * frequency * i / kSampleRate) * gain;
        samples[i] = qToLittleEndian(static_cast<qint16>(std::lround(value * 32767.0)));
    }
    return out;
}

void CAlarmTonePlayer::PlayTone(int frequency, int milliseconds)
{
    // Frequency 0 is reserved in m_playing for "nothing playing".
    if (frequency <= 0 || milliseconds <= 0)
        return;
    if (frequency == m_playing)
        return;
    // Tones are compared by frequency alone, so a repeat with another length is dropped too.
    for (const Tone& t : m_waiting)
        if (t.frequency == frequency)
            return;
    m_waiting.push_back({frequency, milliseconds});
    if (m_playing == 0)
        StartNext();
}

void CAlarmTonePlayer::StartNext()
{
    while (!m_waiting.empty()) {
        const Tone tone = m_waiting.front();
        m_waiting.pop_front();
        if (StartOutput(Synthesize(tone.frequency, tone.milliseconds))) {
            m_playing = tone.frequency;
            return;
        }
        if (!m_noted) {
            m_noted = true;
            AppServices().WriteLog(GetTimeSeconds(), LOG_WARNING, QStringLiteral("General"),
                                   QStringLiteral("[Survey] No audio output: alarm tones are not played."));
        }
        // One failed start drops the whole queue, which also ends the loop; the next request tries
        // the output again.
        m_waiting.clear();
    }
    m_playing = 0;
}

void CAlarmTonePlayer::Finished()
{
    m_playing = 0;
    StartNext();
}

bool CAlarmTonePlayer::StartOutput(const QByteArray& samples)
{
    if (!m_sink) {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        QAudioFormat format;
        format.setSampleRate(kSampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (device.isNull() || !device.isFormatSupported(format)) {
            m_hasOutput = false;
            return false;
        }
        m_sink = new QAudioSink(device, format, this);
        m_buffer = new QBuffer(this);
        connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            // Idle means the sink has used up the buffer. Changes reported while m_playing is 0,
            // such as those during start, are ignored.
            if (m_playing == 0 || (state != QAudio::IdleState && state != QAudio::StoppedState))
                return;
            m_playing = 0;   // the stop below reports once more and must find nothing playing
            m_sink->stop();
            m_buffer->close();
            Finished();
        });
    }
    // QBuffer keeps a pointer to the array, not a copy, so the samples must live in a member while
    // they play.
    m_samples = samples;
    // setBuffer has no effect on an open buffer.
    m_buffer->close();
    m_buffer->setBuffer(&m_samples);
    if (!m_buffer->open(QIODevice::ReadOnly))
        return false;
    m_sink->start(m_buffer);
    return m_sink->error() == QAudio::NoError;
}
