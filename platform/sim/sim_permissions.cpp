/*
 * Simulates the platform's permission prompts with a test as the presenter. Each of the three
 * kinds keeps a status and a list of waiting completions, and all kinds share one pending list and
 * one asked-counter map, guarded by one mutex. A request made while its status is undecided joins
 * the waiting list. Only the first waiter of a batch adds a pending question and bumps the count,
 * so repeated requests collapse into one question. The answer methods set the status, drop the
 * kind from pending and post every waiting completion; later requests answer from the status.
 */
#include "sim_permissions.h"

#include <algorithm>
#include <utility>

namespace cw::sim {

// Maps a generic answer onto the per-kind answer. A photo library grant becomes Authorized and a
// refusal becomes Denied, so any other photo status can only come through answer_photo_library.
bool SimPermissions::answer_question(PermissionKind kind, bool granted)
{
    switch (kind) {
    case PermissionKind::Camera: return answer_camera(granted);
    case PermissionKind::Microphone: return answer_microphone(granted);
    case PermissionKind::PhotoLibrary: return answer_photo_library(granted ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied);
    }
    // Reached only for a kind value outside the listed enumerators.
    return false;
}

AuthorizationStatus SimPermissions::camera_status() const
{
    std::lock_guard lock(m_mutex);
    return m_camera;
}

RecordPermission SimPermissions::record_permission() const
{
    std::lock_guard lock(m_mutex);
    return m_microphone;
}

AuthorizationStatus SimPermissions::photo_library_status() const
{
    std::lock_guard lock(m_mutex);
    return m_photos;
}

void SimPermissions::request_camera_access(std::function<void(bool)> completion)
{
    std::lock_guard lock(m_mutex);
    if (m_camera != AuthorizationStatus::NotDetermined) {
        // The grant is captured as a value at request time, so a later set_camera_status does not
        // change this answer.
        m_queue.post([completion = std::move(completion), granted = m_camera == AuthorizationStatus::Authorized] { completion(granted); });
        return;
    }
    // Example: two camera requests before any answer. The first pushes Camera onto pending and
    // makes questions_asked(Camera) 1. The second only adds its completion. answer_camera(true)
    // then posts both with true.
    if (m_camera_waiting.empty()) {
        m_pending.push_back(PermissionKind::Camera);
        ++m_asked[PermissionKind::Camera];
    }
    m_camera_waiting.push_back(std::move(completion));
}

void SimPermissions::request_record_permission(std::function<void(bool)> completion)
{
    std::lock_guard lock(m_mutex);
    if (m_microphone != RecordPermission::Undetermined) {
        m_queue.post([completion = std::move(completion), granted = m_microphone == RecordPermission::Granted] { completion(granted); });
        return;
    }
    if (m_microphone_waiting.empty()) {
        m_pending.push_back(PermissionKind::Microphone);
        ++m_asked[PermissionKind::Microphone];
    }
    m_microphone_waiting.push_back(std::move(completion));
}

void SimPermissions::request_photo_library_authorization(std::function<void(AuthorizationStatus)> completion)
{
    std::lock_guard lock(m_mutex);
    if (m_photos != AuthorizationStatus::NotDetermined) {
        m_queue.post([completion = std::move(completion), status = m_photos] { completion(status); });
        return;
    }
    if (m_photos_waiting.empty()) {
        m_pending.push_back(PermissionKind::PhotoLibrary);
        ++m_asked[PermissionKind::PhotoLibrary];
    }
    m_photos_waiting.push_back(std::move(completion));
}

// The setters change only the status. Completions already waiting, and their pending entry, stay
// until an answer method runs.
void SimPermissions::set_camera_status(AuthorizationStatus status)
{
    std::lock_guard lock(m_mutex);
    m_camera = status;
}

void SimPermissions::set_record_permission(RecordPermission permission)
{
    std::lock_guard lock(m_mutex);
    m_microphone = permission;
}

void SimPermissions::set_photo_library_status(AuthorizationStatus status)
{
    std::lock_guard lock(m_mutex);
    m_photos = status;
}

void SimPermissions::grant_all()
{
    set_camera_status(AuthorizationStatus::Authorized);
    set_record_permission(RecordPermission::Granted);
    set_photo_library_status(AuthorizationStatus::Authorized);
}

void SimPermissions::deny_all()
{
    set_camera_status(AuthorizationStatus::Denied);
    set_record_permission(RecordPermission::Denied);
    set_photo_library_status(AuthorizationStatus::Denied);
}

// After a reset the next request of each kind asks again and raises its questions_asked count.
void SimPermissions::reset_all()
{
    set_camera_status(AuthorizationStatus::NotDetermined);
    set_record_permission(RecordPermission::Undetermined);
    set_photo_library_status(AuthorizationStatus::NotDetermined);
}

std::vector<PermissionKind> SimPermissions::pending_questions() const
{
    std::lock_guard lock(m_mutex);
    return m_pending;
}

int SimPermissions::questions_asked(PermissionKind kind) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_asked.find(kind);
    // Kinds never asked have no map entry and read as 0.
    return it == m_asked.end() ? 0 : it->second;
}

bool SimPermissions::answer_camera(bool granted)
{
    std::lock_guard lock(m_mutex);
    // With nothing waiting the status is left untouched.
    if (m_camera_waiting.empty())
        return false;
    m_camera = granted ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
    // Only the first waiter adds a pending entry, so this removes the single Camera entry wherever
    // it sits in the order.
    std::erase(m_pending, PermissionKind::Camera);
    // std::exchange empties the waiting list before posting, so a request arriving after this
    // answer finds the status decided and is not queued.
    for (auto& completion : std::exchange(m_camera_waiting, {}))
        m_queue.post([completion = std::move(completion), granted] { completion(granted); });
    return true;
}

bool SimPermissions::answer_microphone(bool granted)
{
    std::lock_guard lock(m_mutex);
    if (m_microphone_waiting.empty())
        return false;
    m_microphone = granted ? RecordPermission::Granted : RecordPermission::Denied;
    std::erase(m_pending, PermissionKind::Microphone);
    for (auto& completion : std::exchange(m_microphone_waiting, {}))
        m_queue.post([completion = std::move(completion), granted] { completion(granted); });
    return true;
}

bool SimPermissions::answer_photo_library(AuthorizationStatus status)
{
    std::lock_guard lock(m_mutex);
    if (m_photos_waiting.empty())
        return false;
    // The status is stored exactly as given, and the completions receive that same status.
    m_photos = status;
    std::erase(m_pending, PermissionKind::PhotoLibrary);
    for (auto& completion : std::exchange(m_photos_waiting, {}))
        m_queue.post([completion = std::move(completion), status] { completion(status); });
    return true;
}

}
