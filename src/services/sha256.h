// SHA-256 now sits in the engine (engine/sha256.h); this name is kept so that code written against the old
// place still builds.
#pragma once

#include "engine/sha256.h"
