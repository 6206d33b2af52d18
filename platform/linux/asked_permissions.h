#pragma once

// Camera, microphone and photo-library permissions on a computer, decided
// by the presenter the way a phone asks its owner: the first time the
// application needs one, a question waits for the presenter (the browser
// page draws it as the platform's prompt), and the answer is remembered in
// the data folder, in `permissions`, one "kind=granted|denied" line each.
// Deleting that file (or starting with --reset-permissions) forgets every
// answer, so the next use asks again.
//
// Answers reach the waiting completions through `post`, which hands them
// to another turn of the main loop, as a platform's own queue would.

#include "platform/services/permissions.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace cw {

class AskedPermissions final : public PermissionAuthority
    , public PermissionQuestions {
public:
    using Post = std::function<void(std::function<void()>)>;

    AskedPermissions(std::string answers_file, Post);

    AuthorizationStatus camera_status() const override;
    void request_camera_access(std::function<void(bool)>) override;
    RecordPermission record_permission() const override;
    void request_record_permission(std::function<void(bool)>) override;
    AuthorizationStatus photo_library_status() const override;
    void request_photo_library_authorization(std::function<void(AuthorizationStatus)>) override;

    std::vector<PermissionKind> pending_questions() const override;
    bool answer_question(PermissionKind, bool granted) override;

private:
    std::optional<bool> answer_for(PermissionKind) const;
    void ask(PermissionKind, std::function<void(bool)>);
    void remember();

    std::string m_file;
    Post m_post;
    mutable std::mutex m_mutex;
    std::map<PermissionKind, bool> m_answers;
    std::map<PermissionKind, std::vector<std::function<void(bool)>>> m_waiting;
    std::vector<PermissionKind> m_pending;
};

}
