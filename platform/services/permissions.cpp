/*
 * Reduces permission statuses to refused-or-not answers and turns permission kinds into names and
 * back. The reverse lookup searches a fixed list through the forward switch, so a new kind must be
 * added to both.
 */
#include "permissions.h"

namespace cw {

bool camera_refused(PermissionAuthority const& permissions)
{
    auto status = permissions.camera_status();
    return status == AuthorizationStatus::Denied || status == AuthorizationStatus::Restricted;
}

bool microphone_refused(PermissionAuthority const& permissions)
{
    return permissions.record_permission() == RecordPermission::Denied;
}

std::string permission_kind_name(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::Camera: return "camera";
    case PermissionKind::Microphone: return "microphone";
    case PermissionKind::PhotoLibrary: return "photoLibrary";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}

std::optional<PermissionKind> permission_kind_named(std::string const& name)
{
    for (auto kind : { PermissionKind::Camera, PermissionKind::Microphone, PermissionKind::PhotoLibrary }) {
        if (permission_kind_name(kind) == name)
            return kind;
    }
    return std::nullopt;
}

}
