/*
 * Asks a list of permission questions one after another through the shared permission manager.
 * Each answer goes to a continuation that logs it, then reports refusal, reports success, or asks
 * the rest of the list. ask_one runs the reaction at once when the answer arrives on the calling
 * thread while the ask is still in progress. Otherwise it posts the reaction to the main run loop,
 * where it runs only if the screen's alive handle still reports it alive. The screen's hold
 * travels with the callback until the reaction has run.
 */
#include "permission_chain.h"

#include "platform/ui/app_context.h"
#include "platform/ui/screen.h"
#include "settings/LFPermissionMgr.h"

#include <atomic>
#include <string>
#include <thread>

namespace cw {

static char const* log_name(Permission permission)
{
    switch (permission) {
    case Permission::Camera: return "camera";
    case Permission::PhotoLibrary: return "photo";
    case Permission::Microphone: return "mic";
    }
    // This is reached only for a value outside the enumerators.
    return "";
}

static void ask(LFPermissionMgr& manager, Permission permission, LFPermissionMgr::Completion completion)
{
    switch (permission) {
    case Permission::Camera: return manager.accessCamera(std::move(completion));
    case Permission::PhotoLibrary: return manager.accessPhoto(std::move(completion));
    case Permission::Microphone: return manager.accessMic(std::move(completion));
    }
}

// Runs `react` with the answer: at once when it comes inside the call,
// else on the main queue while the screen is there.
static void ask_one(Screen& screen, Permission permission, std::function<void(bool)> react)
{
    auto& context = screen.context();
    // The flag is shared because the callback can outlive this call. It is cleared once ask
    // returns, so a later answer, even on the same thread, is posted.
    auto inside_call = std::make_shared<std::atomic<bool>>(true);
    auto caller = std::this_thread::get_id();
    auto owner = screen.alive_handle();
    auto hold = screen.hold();
    RunLoop* loop = &context.loop;
    ask(LFPermissionMgr::sharedInstance(context), permission, [react, inside_call, caller, owner, loop, hold](bool granted) {
        // Both checks are needed: an answer from another thread while ask is still running must
        // not run react off the caller's thread.
        if (inside_call->load() && std::this_thread::get_id() == caller) {
            react(granted);
            return;
        }
        loop->post([react, owner, granted, hold] {
            if (owner.alive())
                react(granted);
        });
    });
    inside_call->store(false);
}

void ask_permissions_in_turn(Screen& screen, std::vector<Permission> chain, std::function<void(bool granted)> done)
{
    // An empty chain reports granted without asking anything.
    if (chain.empty()) {
        done(true);
        return;
    }
    auto first = chain.front();
    chain.erase(chain.begin());
    // The rest of the chain moves into the continuation; the screen is captured by reference while
    // ask_one holds it.
    ask_one(screen, first, [&screen, first, rest = std::move(chain), done = std::move(done)](bool granted) {
        screen.context().log.line(std::string(log_name(first)) + (granted ? " access granted" : " access not granted"));
        if (!granted)
            done(false);
        else if (rest.empty())
            done(true);
        else
            ask_permissions_in_turn(screen, rest, done);
    });
}

}
