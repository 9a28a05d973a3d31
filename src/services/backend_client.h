// The backend's interface now sits with the wire format (protocol/backend_client.h); this name is kept so
// that code written against the old place still builds.
#pragma once

#include "protocol/backend_client.h"
