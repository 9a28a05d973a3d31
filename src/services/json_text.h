// The services' name for the JSON writer, which lives in the engine beside the reader (engine/json_writer.h).
#pragma once

#include "engine/json_writer.h"
