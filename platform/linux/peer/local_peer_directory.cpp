/*
 * Keeps in-process directories and joins several into one. A `LocalPeerDirectory` holds
 * publications and browses in two lists under one lock. Publishing reports the new entry to every
 * browse of its service type, and browsing first reports every existing publication of that type.
 * Destroying a handle withdraws its id, and a withdrawn publication is reported lost to the
 * matching browses. `CombinedPeerDirectory` fans each call out to its parts and keeps their
 * handles together in one.
 */
#include "peer_directory.h"

#include <algorithm>

namespace cw::peer {

class LocalPeerDirectory::Handle final : public DirectoryHandle {
public:
    Handle(std::shared_ptr<LocalPeerDirectory> directory, std::uint64_t id)
        : m_directory(std::move(directory))
        , m_id(id)
    {
    }
    // The handle holds a shared pointer, so the directory outlives every handle it gave out.
    ~Handle() override { m_directory->withdraw(m_id); }

private:
    std::shared_ptr<LocalPeerDirectory> m_directory;
    std::uint64_t m_id;
};

std::unique_ptr<DirectoryHandle> LocalPeerDirectory::publish(std::string const& service_type, PeerID const& peer, std::uint16_t port)
{
    // Found and lost callbacks run with this lock held. The mutex is recursive, so a callback can
    // publish or browse again from the same thread.
    std::lock_guard lock(m_mutex);
    auto id = m_next_id++;
    // Ids come from one counter for publications and browses alike. Id 3 gives the key "local-3",
    // reachable on loopback.
    DirectoryEntry entry { "local-" + std::to_string(id), peer, "127.0.0.1", port };
    m_publications.push_back({ id, service_type, entry });
    for (auto const& browse : m_browses)
        if (browse.service_type == service_type)
            browse.found(entry);
    // `shared_from_this` needs shared ownership, which the private constructor and `make` ensure.
    return std::make_unique<Handle>(shared_from_this(), id);
}

std::unique_ptr<DirectoryHandle> LocalPeerDirectory::browse(std::string const& service_type, Found found, Lost lost)
{
    std::lock_guard lock(m_mutex);
    auto id = m_next_id++;
    // The existing publications are reported before the browse is registered, and both happen
    // under the lock. No publication is missed or reported twice.
    for (auto const& publication : m_publications)
        if (publication.service_type == service_type)
            found(publication.entry);
    m_browses.push_back({ id, service_type, std::move(found), std::move(lost) });
    return std::make_unique<Handle>(shared_from_this(), id);
}

void LocalPeerDirectory::withdraw(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    // An id names either a browse or a publication. A browse's id finds nothing below and returns.
    std::erase_if(m_browses, [&](Browse const& b) { return b.id == id; });
    auto it = std::find_if(m_publications.begin(), m_publications.end(), [&](Publication const& p) { return p.id == id; });
    if (it == m_publications.end())
        return;
    // The entry is copied before erasing so that its key can still be reported lost.
    auto gone = *it;
    m_publications.erase(it);
    for (auto const& browse : m_browses)
        if (browse.service_type == gone.service_type)
            browse.lost(gone.entry.key);
}

}

namespace cw::peer {

namespace {

// Destroying this destroys each part's handle, which withdraws from every part.
struct Handles final : DirectoryHandle {
    std::vector<std::unique_ptr<DirectoryHandle>> parts;
};

}

std::unique_ptr<DirectoryHandle> CombinedPeerDirectory::publish(std::string const& service_type, PeerID const& peer, std::uint16_t port)
{
    auto handles = std::make_unique<Handles>();
    for (auto const& part : m_parts)
        handles->parts.push_back(part->publish(service_type, peer, port));
    return handles;
}

std::unique_ptr<DirectoryHandle> CombinedPeerDirectory::browse(std::string const& service_type, Found found, Lost lost)
{
    auto handles = std::make_unique<Handles>();
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        // Keys are tagged with the part's index. Key "local-3" from part 1 becomes "1:local-3", so
        // equal keys from two parts stay apart.
        auto prefix = std::to_string(i) + ":";
        handles->parts.push_back(m_parts[i]->browse(
            service_type,
            [found, prefix](DirectoryEntry const& entry) {
                auto tagged = entry;
                tagged.key = prefix + entry.key;
                found(tagged);
            },
            [lost, prefix](std::string const& key) { lost(prefix + key); }));
    }
    return handles;
}

}
