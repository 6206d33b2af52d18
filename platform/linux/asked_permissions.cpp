/*
 * Keeps one granted/denied answer per permission kind, loaded from the answers file when
 * constructed and rewritten in full after each new answer. Status queries read that map under
 * m_mutex. A request for a decided kind posts the stored answer; a request for an undecided kind
 * queues its completion in m_waiting and lists the kind once in m_pending. answer_question takes
 * the queue out under the lock, records and saves the answer, then posts every queued completion,
 * so no completion runs while the mutex is held.
 */
#include "asked_permissions.h"

#include "platform/foundation/paths.h"

#include <algorithm>
#include <sstream>

namespace cw {

AskedPermissions::AskedPermissions(std::string answers_file, Post post)
    : m_file(std::move(answers_file))
    , m_post(std::move(post))
{
    // An unreadable or absent file leaves m_answers empty, so every status is undetermined until
    // answered.
    auto text = files::read(m_file);
    if (!text)
        return;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        auto kind = permission_kind_named(line.substr(0, equals));
        auto answer = line.substr(equals + 1);
        // Only a known kind with exactly "granted" or "denied" after the first '=' counts;
        // anything else on the line, trailing spaces included, makes it ignored, and a later line
        // for the same kind overwrites an earlier one.
        if (kind && (answer == "granted" || answer == "denied"))
            m_answers[*kind] = answer == "granted";
    }
}

std::optional<bool> AskedPermissions::answer_for(PermissionKind kind) const
{
    // The lock is needed because answer_question may write m_answers while a status is read.
    std::lock_guard lock(m_mutex);
    auto it = m_answers.find(kind);
    if (it == m_answers.end())
        return std::nullopt;
    return it->second;
}

static AuthorizationStatus status_of(std::optional<bool> answer)
{
    if (!answer)
        return AuthorizationStatus::NotDetermined;
    return *answer ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
}

AuthorizationStatus AskedPermissions::camera_status() const
{
    return status_of(answer_for(PermissionKind::Camera));
}

RecordPermission AskedPermissions::record_permission() const
{
    auto answer = answer_for(PermissionKind::Microphone);
    if (!answer)
        return RecordPermission::Undetermined;
    return *answer ? RecordPermission::Granted : RecordPermission::Denied;
}

AuthorizationStatus AskedPermissions::photo_library_status() const
{
    return status_of(answer_for(PermissionKind::PhotoLibrary));
}

void AskedPermissions::request_camera_access(std::function<void(bool)> completion)
{
    ask(PermissionKind::Camera, std::move(completion));
}

void AskedPermissions::request_record_permission(std::function<void(bool)> completion)
{
    ask(PermissionKind::Microphone, std::move(completion));
}

void AskedPermissions::request_photo_library_authorization(std::function<void(AuthorizationStatus)> completion)
{
    // The stored or given bool becomes Authorized or Denied only; a completion never sees
    // NotDetermined.
    ask(PermissionKind::PhotoLibrary, [completion = std::move(completion)](bool granted) {
        completion(granted ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied);
    });
}

// A decided permission answers from what was decided, never inside the
// request; an undecided one waits for the presenter, once however often
// it is asked.
void AskedPermissions::ask(PermissionKind kind, std::function<void(bool)> completion)
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_answers.find(kind); it != m_answers.end()) {
        // Posting rather than calling keeps the completion out of this request and out of the
        // lock.
        m_post([completion = std::move(completion), granted = it->second] { completion(granted); });
        return;
    }
    m_waiting[kind].push_back(std::move(completion));
    // m_pending holds each kind once, in the order first asked; a second request for an undecided
    // kind only adds its completion.
    if (std::find(m_pending.begin(), m_pending.end(), kind) == m_pending.end())
        m_pending.push_back(kind);
}

std::vector<PermissionKind> AskedPermissions::pending_questions() const
{
    std::lock_guard lock(m_mutex);
    return m_pending;
}

bool AskedPermissions::answer_question(PermissionKind kind, bool granted)
{
    std::vector<std::function<void(bool)>> waiting;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find(m_pending.begin(), m_pending.end(), kind);
        // A kind that is not pending, an already decided one included, changes nothing and returns
        // false.
        if (it == m_pending.end())
            return false;
        m_pending.erase(it);
        waiting = std::move(m_waiting[kind]);
        m_waiting.erase(kind);
        m_answers[kind] = granted;
    }
    // remember takes m_mutex itself, and std::mutex is not recursive, so it must run after the
    // block above releases the lock.
    remember();
    for (auto& completion : waiting)
        m_post([completion = std::move(completion), granted] { completion(granted); });
    return true;
}

void AskedPermissions::remember()
{
    std::string text;
    {
        std::lock_guard lock(m_mutex);
        // std::map iterates in kind order, so the file's lines come out in that order on each
        // rewrite.
        for (auto const& [kind, granted] : m_answers)
            text += permission_kind_name(kind) + "=" + (granted ? "granted" : "denied") + "\n";
    }
    files::write(m_file, text);
}

}
