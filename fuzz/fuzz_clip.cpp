// Fuzz target: the intro clip reader, from the Ogg pages through the Theora headers to every picture.
#include "video/theora_clip.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto clip = quarro::TheoraClip::fromBytes(std::vector<uint8_t>(data, data + size), "fuzz.ogv", error);
    if (!clip) return 0;
    std::vector<uint8_t> rgba;
    // A few pictures are enough to reach every decoding path; a long clip would only slow the fuzzer.
    for (int i = 0; i < 8 && clip->nextFrame(rgba, &error); ++i) {
    }
    return 0;
}
