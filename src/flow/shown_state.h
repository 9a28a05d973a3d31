// Showing and hiding scene objects that may be absent, and the off marks of the menus' switches.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

namespace quarro {

inline void showObject(const Handle<GameObject>& o, bool on) {
    if (o) o->setShown(on);
}

inline bool objectShown(const Handle<GameObject>& o) {
    return o && o->shown();
}

// Flips an off mark; the switch is on exactly while its mark is hidden.
inline bool flipCross(const Handle<GameObject>& cross) {
    if (!cross) return true;
    cross->setShown(!cross->shown());
    return !cross->shown();
}

} // namespace quarro
