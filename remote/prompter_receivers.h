#pragma once

// The prompter's ends of both remotes: the peer receiver (commands and
// speed from a remote sender screen, over the peer session it advertises)
// and the watch receiver (commands from the companion watch). Both are
// delivered on a platform queue; what they ask for runs on the main queue,
// in the order it arrived, and only while the prompter screen is alive.

#include "platform/services/peer_session.h"
#include "platform/services/watch_session.h"
#include "remote/run_controls.h"

#include <memory>

namespace cw {

class Screen;

class PeerReceiver final : public PeerSessionDelegate {
public:
    PeerReceiver(Screen&, RunControls&);
    ~PeerReceiver() override;
    PeerReceiver(PeerReceiver const&) = delete;
    PeerReceiver& operator=(PeerReceiver const&) = delete;

    // Makes this device's session and advertises it to remote senders.
    void start();

    PeerID const& peer_id() const { return m_peer_id; }
    PeerSession* session() const { return m_session.get(); }

    void sessionPeerDidChangeState(PeerID const&, PeerSessionState) override;
    void sessionDidReceiveDataFromPeer(Bytes const&, PeerID const&) override;

private:
    Screen& m_screen;
    RunControls& m_controls;
    PeerID m_peer_id;
    // The session must outlive its advertiser.
    std::unique_ptr<PeerSession> m_session;
    std::unique_ptr<PeerAdvertiser> m_advertiser;
};

class WatchReceiver final : public WatchSessionDelegate {
public:
    WatchReceiver(Screen&, RunControls&);
    // The watch session holds its delegate weakly: once the prompter is
    // gone no message may reach it.
    ~WatchReceiver() override;
    WatchReceiver(WatchReceiver const&) = delete;
    WatchReceiver& operator=(WatchReceiver const&) = delete;

    // Becomes the watch session's delegate and activates it.
    void activate();

    void sessionActivationDidCompleteWithStateError(WatchActivationState, std::string const& error) override;
    void sessionDidBecomeInactive() override;
    void sessionDidDeactivate() override;
    void sessionDidReceiveMessageReplyHandler(Record const& message, std::function<void(Record)>) override;

private:
    Screen& m_screen;
    RunControls& m_controls;
};

}
