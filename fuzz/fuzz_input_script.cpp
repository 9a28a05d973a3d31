// Fuzz target: the parser of input scripts (--input-script).
#include "engine/input_script.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    (void)quarro::parseInputScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt", error);
    return 0;
}
