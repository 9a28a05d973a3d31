// SHA-256 and HMAC-SHA-256, for the signatures of purchase receipts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quarro {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest sha256(std::string_view message);
Sha256Digest hmacSha256(std::string_view key, std::string_view message);

// Whether two byte strings are equal, in a time that depends on their length only.
bool equalInConstantTime(std::string_view a, std::string_view b);

} // namespace quarro
