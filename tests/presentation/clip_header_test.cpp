// Intro clips with hostile headers: every size of the header is checked before the decoder allocates.
#include "video/theora_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quarro {
namespace {

std::vector<uint8_t> shippedClipBytes() {
    std::ifstream in(std::filesystem::path(QUARRO_ASSETS_DIR) / "Videos" / "2.ogv", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The checksum of an Ogg page (polynomial 0x04c11db7, nothing reflected), its own field taken as zero.
uint32_t oggCrc(const uint8_t* page, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = i >= 22 && i < 26 ? 0 : page[i];
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// Writes `value` as `bytes` big-endian bytes at `offset` of the Theora identification header, and fixes
// the first page's checksum so that only the header's own checks can refuse it.
std::vector<uint8_t> withHeaderField(std::vector<uint8_t> clip, size_t offset, uint32_t value, int bytes) {
    const std::array<uint8_t, 7> marker = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
    auto at = std::search(clip.begin(), clip.end(), marker.begin(), marker.end());
    if (at == clip.end()) {
        ADD_FAILURE() << "no Theora header";
        return clip;
    }
    const size_t header = static_cast<size_t>(at - clip.begin());
    for (int i = 0; i < bytes; ++i)
        clip[header + offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
    size_t pageSize = 27 + clip[26];
    for (size_t s = 0; s < clip[26]; ++s)
        pageSize += clip[27 + s];
    const uint32_t crc = oggCrc(clip.data(), pageSize);
    for (int i = 0; i < 4; ++i)
        clip[22 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
    return clip;
}

TEST(ClipHeader, HostileSizesAreRefusedBeforeAnythingIsAllocated) {
    const std::vector<uint8_t> real = shippedClipBytes();
    ASSERT_FALSE(real.empty());
    // Offsets in the identification header: frame width and height in 16-pixel blocks (16 bits each),
    // picture width and height (24 bits), picture offsets (8 bits), frame rate (32 bits each).
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        int bytes;
        const char* why; // null for a clip that still plays
    } cases[] = {
        {"a 65520-wide frame", 10, 4095, 2, "coded frame of 65520x"},
        {"a 65520-high frame", 12, 4095, 2, "x65520 is beyond"},
        {"a frame a little too wide", 10, (4096 + 256 + 32) / 16, 2, "is beyond"},
        {"a picture wider than its frame", 14, 4000, 3, "hostile.ogv: "},
        {"a million frames a second", 22, 1000000, 4, "frames per second"},
        {"the version byte written as it was", 7, 3, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto clip = TheoraClip::fromBytes(withHeaderField(real, c.offset, c.value, c.bytes), "hostile.ogv", error);
        if (!c.why) {
            ASSERT_NE(clip, nullptr) << error;
            std::vector<uint8_t> picture;
            EXPECT_TRUE(clip->nextFrame(picture));
            continue;
        }
        EXPECT_EQ(clip, nullptr);
        EXPECT_EQ(error.rfind("hostile.ogv: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

} // namespace
} // namespace quarro
