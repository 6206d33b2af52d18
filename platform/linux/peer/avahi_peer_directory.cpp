/*
 * Publishes and finds peers on the local network through Avahi, with all Avahi work on a threaded
 * poll. `Impl` holds the client and two maps of publications and browses, keyed by ids drawn from
 * one counter. The public calls take the poll lock, add or remove an entry, and try to register or
 * start it at once. `on_client` registers or starts every entry once the client runs, and drops
 * all Avahi objects when the daemon goes away. Browsing goes from service browser to resolver to
 * `found`, and `lost` reports sightings that were found and then withdrawn. Each `Handle` keeps
 * the directory alive and withdraws its id when destroyed.
 */
#include "avahi_peer_directory.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>

#include <cstdlib>
#include <set>
#include <utility>

namespace cw::peer {

namespace {

// For example, a service type "x" gives "_x._tcp".
std::string dns_sd_type(std::string const& service_type)
{
    return "_" + service_type + "._tcp";
}

// Returns an empty string when the key is absent, when it has no "=value" part, or when the pair
// cannot be read. Callers treat empty as missing.
std::string txt_value(AvahiStringList* txt, char const* key)
{
    auto* item = avahi_string_list_find(txt, key);
    char* name = nullptr;
    char* value = nullptr;
    if (!item || avahi_string_list_get_pair(item, &name, &value, nullptr) != 0)
        return {};
    std::string result = value ? value : "";
    avahi_free(name);
    avahi_free(value);
    return result;
}

}

// One advertised peer. `group` is null until a running client has made it, and again after the
// daemon is lost. `name` starts as the display name and changes on each collision.
struct AvahiPeerDirectory::Publication {
    Impl* impl { nullptr };
    std::string type;
    PeerID peer;
    std::uint16_t port { 0 };
    std::string name; // the instance name, after any renaming
    AvahiEntryGroup* group { nullptr };
};

// One search for a service type. A key is in `resolving` while its address is being looked up, and
// in `reported` once `found` has been called for it. `lost` is only ever called for keys in
// `reported`.
struct AvahiPeerDirectory::Browse {
    struct Resolving {
        Browse* browse;
        std::string key;
        AvahiServiceResolver* resolver { nullptr };
    };
    Impl* impl { nullptr };
    std::string type;
    Found found;
    Lost lost;
    AvahiServiceBrowser* browser { nullptr };
    std::map<std::string, std::unique_ptr<Resolving>> resolving;
    std::set<std::string> reported;
};

// `running` is true only while the client is in the running state. Registration and browsing wait
// for it, and `on_client` catches up on every entry queued meanwhile.
struct AvahiPeerDirectory::Impl {
    LogFunction log;
    AvahiThreadedPoll* poll { nullptr };
    AvahiClient* client { nullptr };
    bool running { false };
    std::uint64_t next_id { 1 };
    std::map<std::uint64_t, std::unique_ptr<Publication>> publications;
    std::map<std::uint64_t, std::unique_ptr<Browse>> browses;

    void lock() { avahi_threaded_poll_lock(poll); }
    void unlock() { avahi_threaded_poll_unlock(poll); }

    // Runs on the poll thread. The client pointer is stored here because this callback can fire
    // before `avahi_client_new` has returned its result.
    static void on_client(AvahiClient* client, AvahiClientState state, void* data)
    {
        auto& impl = *static_cast<Impl*>(data);
        impl.client = client;
        switch (state) {
        // Entries added while the daemon was unavailable are published and browsed here. Those
        // already active are skipped inside the two calls: an existing group is reused, and a
        // browse with a browser returns early.
        case AVAHI_CLIENT_S_RUNNING:
            impl.running = true;
            for (auto& [id, publication] : impl.publications)
                impl.register_publication(*publication);
            for (auto& [id, browse] : impl.browses)
                impl.start_browse(*browse);
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The host name is being (re)settled; services go out again
            // once the client runs.
            for (auto& [id, publication] : impl.publications)
                if (publication->group)
                    avahi_entry_group_reset(publication->group);
            break;
        case AVAHI_CLIENT_FAILURE:
            impl.running = false;
            impl.forget_everything();
            // Only a lost daemon is retried. Any other failure is logged, and discovery stays off.
            if (avahi_client_errno(client) == AVAHI_ERR_DISCONNECTED) {
                impl.log("Peer discovery lost the Avahi daemon; waiting for it to come back");
                impl.reconnect_soon(0);
            } else
                impl.log(std::string("Peer discovery failed: ") + avahi_strerror(avahi_client_errno(client)));
            break;
        case AVAHI_CLIENT_CONNECTING:
            impl.running = false;
            impl.forget_everything();
            break;
        }
    }

    // A client whose daemon went away stays failed; a new one (which waits
    // for the daemon) takes its place, from the poll thread but outside
    // the old client's own callback.
    void reconnect_soon(int seconds)
    {
        // A delay of zero still goes through the poll's timeout, so the new client is made on a
        // later turn of the poll thread, not inside the failing client's callback.
        auto const* api = avahi_threaded_poll_get(poll);
        timeval when {};
        avahi_elapse_time(&when, seconds * 1000, 0);
        api->timeout_new(api, &when, on_reconnect, this);
    }

    static void on_reconnect(AvahiTimeout* timeout, void* data)
    {
        auto& impl = *static_cast<Impl*>(data);
        auto const* api = avahi_threaded_poll_get(impl.poll);
        // The one-shot timeout is freed first. If a new client cannot be made, another attempt
        // follows one second later, and this repeats until one is made.
        api->timeout_free(timeout);
        if (impl.client)
            avahi_client_free(impl.client);
        int error = 0;
        impl.client = avahi_client_new(api, AVAHI_CLIENT_NO_FAIL, on_client, &impl, &error);
        if (!impl.client)
            impl.reconnect_soon(1);
    }

    // The daemon went away: what it held is gone, and finders lose what
    // they had found through it.
    void forget_everything()
    {
        // Groups are freed but the publications are kept, so the next running state publishes them
        // again. Browses lose their sightings through `stop_browse`.
        for (auto& [id, publication] : publications) {
            if (publication->group)
                avahi_entry_group_free(publication->group);
            publication->group = nullptr;
        }
        for (auto& [id, browse] : browses)
            stop_browse(*browse);
    }

    void register_publication(Publication& publication)
    {
        if (!running)
            return;
        // A group made earlier is reused; after a collision reset it holds no services.
        if (!publication.group)
            publication.group = avahi_entry_group_new(client, on_group, &publication);
        if (!publication.group) {
            log(std::string("Could not publish peer ") + publication.peer.display_name + ": " + avahi_strerror(avahi_client_errno(client)));
            return;
        }
        // Sixteen hex digits plus the terminator: an instance of 255 is written "00000000000000ff"
        // and read back in base 16 by finders.
        char instance[17];
        std::snprintf(instance, sizeof instance, "%016llx", static_cast<unsigned long long>(publication.peer.instance));
        auto* txt = avahi_string_list_new(("name=" + publication.peer.display_name).c_str(), (std::string("instance=") + instance).c_str(), nullptr);
        int error = 0;
        // A local name collision renames and retries, up to 100 times. Any other result, success
        // included, ends the loop. Only IPv4 is published.
        for (int attempt = 0; attempt < 100; ++attempt) {
            error = avahi_entry_group_add_service_strlst(publication.group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AvahiPublishFlags(0),
                publication.name.c_str(), dns_sd_type(publication.type).c_str(), nullptr, nullptr, publication.port, txt);
            if (error != AVAHI_ERR_COLLISION)
                break;
            rename(publication);
            avahi_entry_group_reset(publication.group);
        }
        avahi_string_list_free(txt);
        // Nothing goes on the network until the group is committed.
        if (error == 0)
            error = avahi_entry_group_commit(publication.group);
        if (error != 0)
            log(std::string("Could not publish peer ") + publication.peer.display_name + ": " + avahi_strerror(error));
    }

    // Avahi picks the next alternative, for example "Desk" becomes "Desk #2". That name is kept
    // for any later re-registration.
    void rename(Publication& publication)
    {
        char* next = avahi_alternative_service_name(publication.name.c_str());
        log("Peer name " + publication.name + " is taken on the network; publishing as " + next);
        publication.name = next;
        avahi_free(next);
    }

    // Runs on the poll thread. A collision reported after commit, by another host on the network,
    // is handled like a local one: rename, empty the group, publish again.
    static void on_group(AvahiEntryGroup* group, AvahiEntryGroupState state, void* data)
    {
        auto& publication = *static_cast<Publication*>(data);
        auto& impl = *publication.impl;
        publication.group = group;
        if (state == AVAHI_ENTRY_GROUP_COLLISION) {
            impl.rename(publication);
            avahi_entry_group_reset(group);
            impl.register_publication(publication);
        } else if (state == AVAHI_ENTRY_GROUP_FAILURE)
            impl.log(std::string("Could not publish peer ") + publication.peer.display_name + ": " + avahi_strerror(avahi_client_errno(impl.client)));
    }

    void start_browse(Browse& browse)
    {
        // Does nothing before the client runs, and nothing twice for one browse.
        if (!running || browse.browser)
            return;
        browse.browser = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, dns_sd_type(browse.type).c_str(), nullptr, AvahiLookupFlags(0), on_browse, &browse);
        if (!browse.browser)
            log(std::string("Could not look for peers: ") + avahi_strerror(avahi_client_errno(client)));
    }

    // `reported` is emptied before any `lost` call, so every key found through this browser is
    // reported lost exactly once. Resolvers still pending are cancelled silently.
    void stop_browse(Browse& browse)
    {
        for (auto& [key, resolving] : browse.resolving)
            avahi_service_resolver_free(resolving->resolver);
        browse.resolving.clear();
        if (browse.browser)
            avahi_service_browser_free(browse.browser);
        browse.browser = nullptr;
        for (auto const& key : std::exchange(browse.reported, {}))
            browse.lost(key);
    }

    // Runs on the poll thread. Other events, such as the end of the cached results, carry no peer
    // and are ignored.
    static void on_browse(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event, char const* name, char const* type,
        char const* domain, AvahiLookupResultFlags, void* data)
    {
        auto& browse = *static_cast<Browse*>(data);
        auto& impl = *browse.impl;
        if (event == AVAHI_BROWSER_FAILURE) {
            impl.log(std::string("Looking for peers failed: ") + avahi_strerror(avahi_client_errno(impl.client)));
            return;
        }
        if (event != AVAHI_BROWSER_NEW && event != AVAHI_BROWSER_REMOVE)
            return;
        // One key per sighting, so the same service seen on two interfaces gives two keys. For
        // example, interface 2 and name "Desk" in domain "local" give "2/" + protocol +
        // "/Desk.local".
        auto key = std::to_string(interface) + "/" + std::to_string(protocol) + "/" + name + "." + domain;
        // A withdrawal also cancels a resolve still in flight. `lost` is called only if `found`
        // was.
        if (event == AVAHI_BROWSER_REMOVE) {
            if (auto it = browse.resolving.find(key); it != browse.resolving.end()) {
                avahi_service_resolver_free(it->second->resolver);
                browse.resolving.erase(it);
            }
            if (browse.reported.erase(key))
                browse.lost(key);
            return;
        }
        // A repeated announcement neither resolves again nor reports again.
        if (browse.resolving.contains(key) || browse.reported.contains(key))
            return;
        auto resolving = std::make_unique<Browse::Resolving>();
        resolving->browse = &browse;
        resolving->key = key;
        resolving->resolver = avahi_service_resolver_new(impl.client, interface, protocol, name, type, domain, AVAHI_PROTO_INET, AvahiLookupFlags(0), on_resolve, resolving.get());
        // If no resolver could be made, nothing is kept, and the sighting is never reported.
        if (resolving->resolver)
            browse.resolving[key] = std::move(resolving);
    }

    static void on_resolve(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, char const*, char const*, char const*, char const*,
        AvahiAddress const* address, std::uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags, void* data)
    {
        auto* resolving = static_cast<Browse::Resolving*>(data);
        auto& browse = *resolving->browse;
        auto key = resolving->key;
        // Each resolver is used once, successful or not. The key is copied first because erasing
        // it destroys the `Resolving` that owns it.
        avahi_service_resolver_free(resolving->resolver);
        browse.resolving.erase(key); // `resolving` is gone from here on
        if (event != AVAHI_RESOLVER_FOUND || !address)
            return;
        auto display_name = txt_value(txt, "name");
        auto instance = txt_value(txt, "instance");
        // A service without a usable TXT record is ignored: a missing or empty name, a name over
        // `peer_display_name_max_bytes`, or no instance.
        if (display_name.empty() || display_name.size() > peer_display_name_max_bytes || instance.empty())
            return;
        char host[AVAHI_ADDRESS_STR_MAX];
        avahi_address_snprint(host, sizeof host, address);
        DirectoryEntry entry { key, PeerID { display_name, std::strtoull(instance.c_str(), nullptr, 16) }, host, port };
        // The key is recorded before `found` is called, so a later REMOVE or `stop_browse` reports
        // its loss.
        browse.reported.insert(key);
        browse.found(entry);
    }
};

// Holds the directory alive while any publication or browse is out. Destroying the handle removes
// that id.
class AvahiPeerDirectory::Handle final : public DirectoryHandle {
public:
    Handle(std::shared_ptr<AvahiPeerDirectory> directory, std::uint64_t id)
        : m_directory(std::move(directory))
        , m_id(id)
    {
    }
    ~Handle() override { m_directory->withdraw(m_id); }

private:
    std::shared_ptr<AvahiPeerDirectory> m_directory;
    std::uint64_t m_id;
};

AvahiPeerDirectory::AvahiPeerDirectory(LogFunction log)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->log = std::move(log);
}

// The constructor is private, so the shared pointer is built from `new`, which also makes
// `shared_from_this` work for `publish` and `browse`. With `AVAHI_CLIENT_NO_FAIL` the client waits
// for a missing daemon, so a null result means Avahi's client could not be set up at all.
std::shared_ptr<AvahiPeerDirectory> AvahiPeerDirectory::make(LogFunction log)
{
    std::shared_ptr<AvahiPeerDirectory> directory(new AvahiPeerDirectory(std::move(log)));
    auto& impl = *directory->m_impl;
    impl.poll = avahi_threaded_poll_new();
    if (!impl.poll)
        return nullptr;
    int error = 0;
    impl.client = avahi_client_new(avahi_threaded_poll_get(impl.poll), AVAHI_CLIENT_NO_FAIL, Impl::on_client, &impl, &error);
    if (!impl.client) {
        impl.log(std::string("Peer discovery is not available: ") + avahi_strerror(error));
        return nullptr;
    }
    if (avahi_threaded_poll_start(impl.poll) < 0)
        return nullptr;
    return directory;
}

// The poll thread is stopped before the client is freed, so no callback runs during teardown.
AvahiPeerDirectory::~AvahiPeerDirectory()
{
    if (!m_impl->poll)
        return;
    avahi_threaded_poll_stop(m_impl->poll);
    if (m_impl->client)
        avahi_client_free(m_impl->client);
    avahi_threaded_poll_free(m_impl->poll);
}

// Publications are kept even when they cannot be registered yet; `on_client` retries them once the
// client runs.
std::unique_ptr<DirectoryHandle> AvahiPeerDirectory::publish(std::string const& service_type, PeerID const& peer, std::uint16_t port)
{
    m_impl->lock();
    auto id = m_impl->next_id++;
    auto publication = std::make_unique<Publication>();
    publication->impl = m_impl.get();
    publication->type = service_type;
    publication->peer = peer;
    publication->port = port;
    publication->name = peer.display_name;
    m_impl->register_publication(*publication);
    m_impl->publications[id] = std::move(publication);
    m_impl->unlock();
    return std::make_unique<Handle>(shared_from_this(), id);
}

std::unique_ptr<DirectoryHandle> AvahiPeerDirectory::browse(std::string const& service_type, Found found, Lost lost)
{
    m_impl->lock();
    auto id = m_impl->next_id++;
    auto browse = std::make_unique<Browse>();
    browse->impl = m_impl.get();
    browse->type = service_type;
    browse->found = std::move(found);
    browse->lost = std::move(lost);
    m_impl->start_browse(*browse);
    m_impl->browses[id] = std::move(browse);
    m_impl->unlock();
    return std::make_unique<Handle>(shared_from_this(), id);
}

// Ids are shared by both maps, so at most one of them holds a given id. Freeing a group withdraws
// its records. A browse removed here calls no `lost` for what it had found.
void AvahiPeerDirectory::withdraw(std::uint64_t id)
{
    m_impl->lock();
    if (auto it = m_impl->publications.find(id); it != m_impl->publications.end()) {
        if (it->second->group)
            avahi_entry_group_free(it->second->group);
        m_impl->publications.erase(it);
    }
    if (auto it = m_impl->browses.find(id); it != m_impl->browses.end()) {
        auto& browse = *it->second;
        for (auto& [key, resolving] : browse.resolving)
            avahi_service_resolver_free(resolving->resolver);
        browse.resolving.clear();
        if (browse.browser)
            avahi_service_browser_free(browse.browser);
        m_impl->browses.erase(it);
    }
    m_impl->unlock();
}

// The in-process directory comes first in the combined list.
std::shared_ptr<PeerDirectory> live_peer_directory(std::shared_ptr<LocalPeerDirectory> in_process, AvahiPeerDirectory::LogFunction log)
{
    auto network = AvahiPeerDirectory::make(log);
    if (!network) {
        log("Prompters on the network cannot be found: only this program's own are.");
        return in_process;
    }
    return std::make_shared<CombinedPeerDirectory>(std::vector<std::shared_ptr<PeerDirectory>> { std::move(in_process), std::move(network) });
}

}
