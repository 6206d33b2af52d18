/*
 * Wraps a microphone service so that the presenter sees, as a notice under the "microphone" topic,
 * why listening failed. `NoticedAudioService::make_recorder` posts the notice when no recorder can
 * be made. Otherwise it wraps the recorder it got in `NoticedRecorder`, which passes every call
 * through and, on each `record()`, posts the notice or clears it depending on the outcome. The
 * notice therefore always reflects the most recent attempt, made or started.
 */
#include "noticed_audio.h"

namespace cw {

// The reason is spliced in as a clause: a reason "device busy" gives "Voice scrolling cannot hear
// you: device busy. The text moves ..."
std::string microphone_notice(std::string const& reason)
{
    return "Voice scrolling cannot hear you: " + reason + ". The text moves only while the microphone hears speech.";
}

namespace {

// Forwards everything to the inner recorder; only `record()` adds behaviour.
class NoticedRecorder final : public AudioRecorder {
public:
    NoticedRecorder(std::unique_ptr<AudioRecorder> inner, std::shared_ptr<PlatformNotices> notices)
        : m_inner(std::move(inner))
        , m_notices(std::move(notices))
    {
    }

    void set_metering_enabled(bool on) override { m_inner->set_metering_enabled(on); }
    bool metering_enabled() const override { return m_inner->metering_enabled(); }
    bool prepare_to_record() override { return m_inner->prepare_to_record(); }
    // A successful start clears a notice left by an earlier failure. A failed one replaces any
    // notice with the inner recorder's own `failure()` text, read just after the attempt.
    bool record() override
    {
        bool listening = m_inner->record();
        if (listening)
            m_notices->clear(NoticedAudioService::topic);
        else
            m_notices->set(NoticedAudioService::topic, microphone_notice(m_inner->failure()));
        return listening;
    }
    void stop() override { m_inner->stop(); }
    bool is_recording() const override { return m_inner->is_recording(); }
    std::string failure() const override { return m_inner->failure(); }
    void update_meters() override { m_inner->update_meters(); }
    float peak_power(int channel) const override { return m_inner->peak_power(channel); }

private:
    std::unique_ptr<AudioRecorder> m_inner;
    std::shared_ptr<PlatformNotices> m_notices;
};

}

NoticedAudioService::NoticedAudioService(std::shared_ptr<AudioService> inner, std::shared_ptr<PlatformNotices> notices)
    : m_inner(std::move(inner))
    , m_notices(std::move(notices))
{
}

// On failure, `error` is whatever the inner service wrote into it, and it is reused as the
// notice's reason. On success any existing notice stays up until the wrapped recorder's first
// `record()` decides.
std::unique_ptr<AudioRecorder> NoticedAudioService::make_recorder(std::string const& url, AudioRecorderSettings const& settings, std::string& error)
{
    auto recorder = m_inner->make_recorder(url, settings, error);
    if (!recorder) {
        m_notices->set(topic, microphone_notice(error));
        return nullptr;
    }
    return std::make_unique<NoticedRecorder>(std::move(recorder), m_notices);
}

}
