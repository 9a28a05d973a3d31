// The JSON writer now sits in the engine beside the reader (engine/json_writer.h); this name is kept so that
// code written against the old place still builds.
#pragma once

#include "engine/json_writer.h"
