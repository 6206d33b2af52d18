#pragma once

// Opening a script in the prompter: the working keys say which script
// ("currentlyEditingTitle", "currentlyEditingText", "currentlyEditingIndex",
// and "isNewScript" = NO), then the prompter ("scriptID") is pushed,
// animated. The home screen's tiles and the automation's "open_script" both
// come here, so there is one way to open a script.

#include <cstddef>
#include <string>
#include <vector>

namespace cw {

class AppContext;
class NavigationController;

// False, with nothing written, when `index` is not a script of `texts`.
bool open_script_at_index(AppContext&, NavigationController&, std::vector<std::string> const& titles, std::vector<std::string> const& texts, std::size_t index);

}
