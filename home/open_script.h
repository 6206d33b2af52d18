#pragma once

// Opening a script in the prompter: the working keys say which script
// ("currentlyEditingTitle", "currentlyEditingText", "currentlyEditingIndex",
// and "isNewScript" = NO), then the prompter ("scriptID") is pushed,
// animated. The home screen's tiles and the automation's "open_script" both
// come here, so there is one way to open a script.
//
// The title and the text come from the store's lists, read in place: a
// library of many scripts is never copied to open one of them.

#include "platform/foundation/value.h"

#include <cstddef>

namespace cw {

class AppContext;
class Defaults;
class NavigationController;

// The list stored under `key`, read without a copy; an empty list when the
// key is absent or holds something else. Valid until the store next
// changes.
List const& stored_list(Defaults const&, char const* key);

// False, with nothing written, when `index` is not a stored script text.
bool open_script_at_index(AppContext&, NavigationController&, std::size_t index);

}
