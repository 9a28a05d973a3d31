// Receipts now sit with the wire format (protocol/receipt.h); this name is kept so that code written against
// the old place still builds.
#pragma once

#include "protocol/receipt.h"
