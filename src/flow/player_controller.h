// The typed settings front now sits beside the store (store/player_controller.h); this name is kept so that
// code written against the old place still builds.
#pragma once

#include "store/player_controller.h"
