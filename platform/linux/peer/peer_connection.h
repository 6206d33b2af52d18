#pragma once

// One TCP connection of the peer engine, and where it stands. Internal to
// the engine.

#include "peer_engine.h"

namespace cw::peer {

enum class PeerEngine::Phase {
    Connecting,  // inviter: the TCP connection is being made
    AwaitInvite, // invited side: waiting for the inviter to say who it is
    AwaitAnswer, // inviter: the invitation is out
    Pending,     // invited side: the user has not answered yet
    Linked,      // both: the peers are in one session
};

struct PeerEngine::Connection {
    std::uint64_t id { 0 };
    int fd { -1 };
    std::string address; // "host:port" of the other end
    bool inviter { false };
    Phase phase { Phase::Connecting };
    std::shared_ptr<SessionCore> session;
    PeerID peer; // the other end, once known
    FrameReader reader { handshake_frame_cap };
    std::string unsent;
    double last_heard { 0 };
    double next_ping { 0 };
    double lapses_at { 0 }; // the invitation's end
    bool closed { false };
};

}
