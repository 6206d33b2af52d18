#pragma once

// A microphone that tells the presenter when it cannot hear them. Voice
// scrolling logs why a recorder failed, but a presenter looking at the
// prompter never reads the log: the text simply does not move. This wraps
// the real microphone service and keeps a notice up ("microphone") while
// the last attempt to listen failed, and takes it down once listening
// works.

#include "platform/services/audio.h"
#include "platform/services/notices.h"

#include <memory>

namespace cw {

class NoticedAudioService final : public AudioService {
public:
    NoticedAudioService(std::shared_ptr<AudioService> inner, std::shared_ptr<PlatformNotices>);

    AudioSession& shared_session() override { return m_inner->shared_session(); }
    std::unique_ptr<AudioRecorder> make_recorder(std::string const& url, AudioRecorderSettings const&, std::string& error) override;

    static constexpr char const* topic = "microphone";

private:
    std::shared_ptr<AudioService> m_inner;
    std::shared_ptr<PlatformNotices> m_notices;
};

// The text of the notice for a microphone that failed for `reason`.
std::string microphone_notice(std::string const& reason);

}
