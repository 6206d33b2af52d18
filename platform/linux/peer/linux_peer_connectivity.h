#pragma once

// Peer connectivity on a real network: prompters are found through a
// `PeerDirectory` (DNS-SD through Avahi in the live program) and sessions
// run over TCP (`PeerEngine`).
//
// Delegates are called on the platform queue: by default a serial thread of
// the service's own, from which a delegate hands its work to the main run
// loop (`RunLoop::post`), exactly as on any other platform. A test may pass
// a queue of its own instead.
//
// Incoming invitations are the platform's accept/decline question: the
// front end lists them (`pending_invitations`), is told when the list
// changes, and answers (`answer_invitation`). Unanswered, one lapses after
// the inviter's timeout (30 s from the remote sender screen).

#include "platform/linux/peer/peer_directory.h"
#include "platform/linux/peer/peer_engine.h"
#include "platform/services/peer_session.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cw {

struct LinuxPeerOptions {
    // Where advertisers publish and browsers look. Required.
    std::shared_ptr<peer::PeerDirectory> directory;
    // The platform queue; empty: a delivery thread of the service's own.
    std::function<void(std::function<void()>)> platform_queue;
    // Where the service's own diagnostics go; empty: stderr.
    std::function<void(std::string const&)> log;
    // Seconds on a clock that never goes back; empty: the steady clock.
    std::function<double()> clock;
    double ping_interval { 0.5 };
    double silence_limit { 2.5 };
};

struct PeerInvitationQuestion {
    std::uint64_t id { 0 };
    std::string from; // the inviter's display name
    std::string to;   // the display name of the session asked to join
};

class LinuxPeerConnectivity final : public PeerConnectivity
    , public PeerInvitations {
public:
    explicit LinuxPeerConnectivity(LinuxPeerOptions);
    ~LinuxPeerConnectivity() override;

    std::unique_ptr<PeerSession> make_session(PeerID) override;
    std::unique_ptr<PeerAdvertiser> make_advertiser(std::string const& service_type, PeerSession&) override;
    std::unique_ptr<PeerBrowser> make_browser(PeerID const& me, std::string const& service_type) override;

    // Invitations waiting for an answer, oldest first. Thread-safe.
    std::vector<PeerInvitationQuestion> pending_invitations() const;
    // Answers one invitation; false when it is no longer waiting.
    bool answer_invitation_with_id(std::uint64_t id, bool accept);
    // Answers the oldest invitation, or the oldest from the inviter with
    // display name `from`; false when there is none.
    bool answer_invitation(bool accept, std::string const& from = {}) override;
    std::vector<PeerInvitationSummary> invitations_waiting() const override;
    // Called on the platform queue whenever the list of pending
    // invitations changes (one arrives, is answered, lapses or its
    // inviter goes away).
    void set_invitations_observer(std::function<void()>);

    // Tests: look at the clock again now, and wait until that is done and
    // all it caused is on the platform queue.
    void sync();

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

}
