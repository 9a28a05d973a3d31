// Coin packages now sit with the wire format (protocol/product_source.h); this name is kept so that code
// written against the old place still builds.
#pragma once

#include "protocol/product_source.h"
