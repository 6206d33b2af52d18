#pragma once

// Asks the platform's permission questions one at a time, in order, and
// reports once: granted when the last one is granted, refused at the first
// refusal, after which nothing more is asked. Each answer is written to
// the log as "<camera|photo|mic> access granted" or "... not granted".
//
// An answer that comes inside the asking call (already decided) is handled
// at once. One that comes later, on the platform's thread, is handled on
// the main queue, and only while the screen that asked is still there. The
// presenter may close the screen, or swipe it away, while a question
// waits: the answer still counts, because the screen is held until the
// chain has ended.

#include <functional>
#include <vector>

namespace cw {

class Screen;

enum class Permission {
    Camera,
    PhotoLibrary,
    Microphone,
};

void ask_permissions_in_turn(Screen&, std::vector<Permission>, std::function<void(bool granted)> done);

}
