// Fuzz target: the JSON reader every shipped file and every backend answer goes through.
#include "engine/json.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    quarro::json::Result parsed = quarro::json::parse(text);
    if (parsed.ok()) (void)quarro::json::describe(*parsed.value);
    return 0;
}
