// The game scene's interfaces now sit with the board core (play/game_scene_services.h); this name is kept so
// that code written against the old place still builds.
#pragma once

#include "play/game_scene_services.h"
