/*
 * Builds the Linux peer sessions, advertisers and browsers on top of a `PeerEngine` for
 * connections and a `PeerDirectory` for discovery. All of them hold one `Shared` block, holding
 * the directory, the log, the delivery function and the engine. An advertiser listens through the
 * engine and publishes its port. A browser turns directory sightings into found and lost peers,
 * which are posted to the delegate on the platform queue. Invitations go to the engine with the
 * host and port of a sighting. Pending invitations are read from, and answered through, the
 * engine.
 */
#include "linux_peer_connectivity.h"

#include "platform/linux/peer/delivery_queue.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <random>

namespace cw {

using namespace peer;

// What sessions, advertisers and browsers share with the service. They
// hold it too, so it lasts as long as any of them, whatever order things
// are destroyed in. The engine goes before the queue it posts to.
struct LinuxPeerConnectivity::Shared {
    std::shared_ptr<PeerDirectory> directory;
    std::function<void(std::string const&)> log;
    std::unique_ptr<DeliveryQueue> own_queue;
    // Either the platform queue passed in, or a post to `own_queue`; the engine and browsers
    // deliver through it.
    std::function<void(std::function<void()>)> post;
    std::unique_ptr<PeerEngine> engine;
};

namespace {

using Shared = LinuxPeerConnectivity::Shared;

// Zero is never returned, because `make_session` reads zero as "no instance given". The generator
// is shared, so draws are serialised by the mutex.
std::uint64_t fresh_instance()
{
    static std::mutex mutex;
    static std::mt19937_64 generator { std::random_device {}() ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) };
    std::lock_guard lock(mutex);
    std::uint64_t value = 0;
    while (value == 0)
        value = generator();
    return value;
}

class LinuxSession final : public PeerSession {
public:
    LinuxSession(std::shared_ptr<Shared> shared, PeerID me)
        : m_shared(std::move(shared))
        , m_core(std::make_shared<SessionCore>(std::move(me)))
    {
    }
    // The delegate is cleared before the engine disconnects the session's core.
    ~LinuxSession() override
    {
        set_delegate(nullptr);
        m_shared->engine->disconnect(*m_core);
    }

    PeerID const& my_peer() const override { return m_core->me; }
    void set_delegate(PeerSessionDelegate* delegate) override
    {
        std::lock_guard lock(m_core->delegate_mutex);
        m_core->delegate = delegate;
    }
    PeerSessionDelegate* delegate() const override
    {
        std::lock_guard lock(m_core->delegate_mutex);
        return m_core->delegate;
    }
    std::vector<PeerID> connected_peers() const override { return m_shared->engine->connected_peers(*m_core); }
    std::optional<PeerError> send_data(Bytes const& data, std::vector<PeerID> const& peers, PeerSendMode) override
    {
        // TCP delivers everything in order; an unreliable send costs the
        // same and is kept as reliable.
        return m_shared->engine->send(*m_core, data.data, peers);
    }
    void disconnect() override { m_shared->engine->disconnect(*m_core); }

    std::shared_ptr<SessionCore> const& core() const { return m_core; }

private:
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<SessionCore> m_core;
};

class LinuxAdvertiser final : public PeerAdvertiser {
public:
    LinuxAdvertiser(std::shared_ptr<Shared> shared, std::string service_type, std::shared_ptr<SessionCore> session)
        : m_shared(std::move(shared))
        , m_service_type(std::move(service_type))
        , m_session(std::move(session))
    {
    }
    ~LinuxAdvertiser() override { stop(); }

    // `m_listener` of zero means not listening. An engine port of zero means listening failed;
    // nothing is then published, and a later `start` tries again.
    void start() override
    {
        if (m_listener != 0)
            return;
        auto [port, id] = m_shared->engine->listen(m_session);
        if (port == 0)
            return;
        m_listener = id;
        m_publication = m_shared->directory->publish(m_service_type, m_session->me, port);
    }
    // The directory entry is withdrawn before the listener stops, so finders lose the peer before
    // its port closes.
    void stop() override
    {
        m_publication.reset();
        if (m_listener != 0)
            m_shared->engine->stop_listening(m_listener);
        m_listener = 0;
    }

private:
    std::shared_ptr<Shared> m_shared;
    std::string m_service_type;
    std::shared_ptr<SessionCore> m_session;
    std::uint64_t m_listener { 0 };
    std::unique_ptr<DirectoryHandle> m_publication;
};

// What a browser has found. The directory reports each sighting (a peer
// may be seen on several interfaces); the delegate hears of a peer when
// the first sighting arrives and of its loss when the last one goes.
struct BrowserCore {
    // `mutex` guards `sightings`. `delegate_mutex` is recursive, so a delegate called under it may
    // call `set_delegate` on the same thread.
    std::shared_ptr<Shared> shared;
    std::mutex mutex;
    std::map<std::string, DirectoryEntry> sightings;
    std::recursive_mutex delegate_mutex;
    PeerBrowserDelegate* delegate { nullptr };

    // Linear in the number of sightings.
    std::size_t sightings_of(PeerID const& peer) const
    {
        return static_cast<std::size_t>(std::count_if(sightings.begin(), sightings.end(), [&](auto const& s) { return s.second.peer == peer; }));
    }

    // The task holds the browser weakly: were it to hold the last reference
    // to the service, the service would end on its own delivery thread.
    void tell(std::shared_ptr<BrowserCore> const& core, PeerID const& peer, bool found)
    {
        shared->post([weak = std::weak_ptr(core), peer, found] {
            auto self = weak.lock();
            if (!self)
                return;
            std::lock_guard lock(self->delegate_mutex);
            if (!self->delegate)
                return;
            if (found)
                self->delegate->browserFoundPeerWithDiscoveryInfo(peer, Record {});
            else
                self->delegate->browserLostPeer(peer);
        });
    }
};

class LinuxBrowser final : public PeerBrowser {
public:
    LinuxBrowser(std::shared_ptr<Shared> shared, std::string service_type)
        : m_core(std::make_shared<BrowserCore>())
        , m_service_type(std::move(service_type))
    {
        m_core->shared = std::move(shared);
    }
    ~LinuxBrowser() override
    {
        set_delegate(nullptr);
        m_browse.reset();
    }

    void set_delegate(PeerBrowserDelegate* delegate) override
    {
        std::lock_guard lock(m_core->delegate_mutex);
        m_core->delegate = delegate;
    }

    // The callbacks come on the directory's reporting thread. They hold the core weakly, so
    // reports arriving after the browser is gone are ignored. The sightings lock is released
    // before the post.
    void start_browsing_for_peers() override
    {
        if (m_browse)
            return;
        std::weak_ptr<BrowserCore> weak = m_core;
        m_browse = m_core->shared->directory->browse(
            m_service_type,
            [weak](DirectoryEntry const& entry) {
                auto core = weak.lock();
                if (!core)
                    return;
                std::unique_lock lock(core->mutex);
                // For example, "Desk" seen on keys A and then B: found is posted on A only.
                // Removing A leaves one sighting and posts nothing; removing B leaves none and
                // posts the loss.
                bool first = core->sightings_of(entry.peer) == 0;
                core->sightings[entry.key] = entry;
                lock.unlock();
                if (first)
                    core->tell(core, entry.peer, true);
            },
            [weak](std::string const& key) {
                auto core = weak.lock();
                if (!core)
                    return;
                std::unique_lock lock(core->mutex);
                auto it = core->sightings.find(key);
                if (it == core->sightings.end())
                    return;
                auto peer = it->second.peer;
                core->sightings.erase(it);
                bool last = core->sightings_of(peer) == 0;
                lock.unlock();
                if (last)
                    core->tell(core, peer, false);
            });
    }

    void stop_browsing_for_peers() override
    {
        // The sightings are dropped without posting losses. A later start therefore reports each
        // peer as found again.
        m_browse.reset();
        std::lock_guard lock(m_core->mutex);
        m_core->sightings.clear();
    }

    // Sessions not made by this service are ignored. The invitation context bytes are not used.
    void invite_peer_to_session(PeerID const& peer, PeerSession& session, Bytes const&, double timeout) override
    {
        auto* ours = dynamic_cast<LinuxSession*>(&session);
        if (!ours)
            return;
        DirectoryEntry where;
        {
            std::lock_guard lock(m_core->mutex);
            // The first sighting in key order: with combined directories,
            // the one listed first (the in-process one) is preferred.
            for (auto const& [key, entry] : m_core->sightings)
                if (entry.peer == peer) {
                    where = entry;
                    break;
                }
        }
        // A peer no longer in sight cannot be reached: the engine reports
        // it as not connected.
        m_core->shared->engine->invite(ours->core(), peer, where.host, where.port, timeout);
    }

private:
    std::shared_ptr<BrowserCore> m_core;
    std::string m_service_type;
    std::unique_ptr<DirectoryHandle> m_browse;
};

double steady_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}

// Without a log, lines go to standard error. Without a platform queue, a private `DeliveryQueue`
// thread delivers. The engine is given the same post and log functions.
LinuxPeerConnectivity::LinuxPeerConnectivity(LinuxPeerOptions options)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->directory = std::move(options.directory);
    m_shared->log = options.log ? std::move(options.log) : [](std::string const& line) { std::cerr << line << '\n'; };
    if (options.platform_queue)
        m_shared->post = std::move(options.platform_queue);
    else {
        m_shared->own_queue = std::make_unique<DeliveryQueue>();
        m_shared->post = [queue = m_shared->own_queue.get()](std::function<void()> task) { queue->post(std::move(task)); };
    }
    EngineOptions engine;
    // The default clock is steady time in seconds, so it never moves backward.
    engine.clock = options.clock ? std::move(options.clock) : steady_seconds;
    engine.post = m_shared->post;
    engine.log = m_shared->log;
    engine.ping_interval = options.ping_interval;
    engine.silence_limit = options.silence_limit;
    m_shared->engine = std::make_unique<PeerEngine>(std::move(engine));
}

LinuxPeerConnectivity::~LinuxPeerConnectivity() = default;

std::unique_ptr<PeerSession> LinuxPeerConnectivity::make_session(PeerID peer)
{
    if (peer.instance == 0)
        peer.instance = fresh_instance();
    return std::make_unique<LinuxSession>(m_shared, std::move(peer));
}

std::unique_ptr<PeerAdvertiser> LinuxPeerConnectivity::make_advertiser(std::string const& service_type, PeerSession& session)
{
    auto* ours = dynamic_cast<LinuxSession*>(&session);
    if (!ours)
        return nullptr;
    // Returns null for sessions not made by this service.
    return std::make_unique<LinuxAdvertiser>(m_shared, service_type, ours->core());
}

std::unique_ptr<PeerBrowser> LinuxPeerConnectivity::make_browser(PeerID const&, std::string const& service_type)
{
    return std::make_unique<LinuxBrowser>(m_shared, service_type);
}

std::vector<PeerInvitationQuestion> LinuxPeerConnectivity::pending_invitations() const
{
    std::vector<PeerInvitationQuestion> questions;
    for (auto const& pending : m_shared->engine->pending_invitations())
        questions.push_back({ pending.id, pending.from, pending.to });
    return questions;
}

bool LinuxPeerConnectivity::answer_invitation_with_id(std::uint64_t id, bool accept)
{
    return m_shared->engine->answer(id, accept);
}

std::vector<PeerInvitationSummary> LinuxPeerConnectivity::invitations_waiting() const
{
    std::vector<PeerInvitationSummary> waiting;
    for (auto const& question : pending_invitations())
        waiting.push_back({ question.from, question.to });
    return waiting;
}

// An empty `from` answers the first pending invitation. Otherwise the first one from that sender
// is answered. Returns false when nothing matches.
bool LinuxPeerConnectivity::answer_invitation(bool accept, std::string const& from)
{
    for (auto const& question : pending_invitations())
        if (from.empty() || question.from == from)
            return answer_invitation_with_id(question.id, accept);
    return false;
}

void LinuxPeerConnectivity::set_invitations_observer(std::function<void()> observer)
{
    m_shared->engine->set_invitations_observer(std::move(observer));
}

void LinuxPeerConnectivity::sync()
{
    m_shared->engine->sync();
}

}
