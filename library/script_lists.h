#pragma once

// The parallel lists that hold the scripts: titles, texts and the
// per-script settings lists. Position i of every one of them belongs to
// script i, so a script is only ever added or removed in all of them at
// once. Operations that change scripts load the lists together, change
// them here and store them in the order their own description asks for.

#include "library/script_settings_schema.h"
#include "platform/foundation/value.h"

#include <cstddef>

namespace cw {

class Defaults;

struct ScriptLists {
    List titles;
    List texts;
    ScriptSettingLists settings;

    // Absent lists load as empty lists.
    static ScriptLists load(Defaults const&);

    // Removes position k from every list. A list too short to have that
    // position (a store written without the invariants) is left as it is.
    void remove_at(size_t k);

    void store_titles(Defaults&) const;
    void store_texts(Defaults&) const;
    // The settings lists, in table order.
    void store_settings(Defaults&) const;
};

}
