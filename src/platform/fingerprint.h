// A 64-bit digest of what a drawing pass is about to send to the GPU, to tell an unchanged frame from a changed one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quarro {

// FNV-1a over raw bytes: equal inputs give equal digests; the renderers feed it exactly the
// vertex, instance and uniform values they draw with, so any change that shows changes the digest.
class Fingerprint {
public:
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 1099511628211ull;
    }
    template <class T> void add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&value, sizeof value);
    }
    template <class T> void add(const std::vector<T>& values) {
        add(values.size());
        if (!values.empty()) bytes(values.data(), values.size() * sizeof(T));
    }
    void add(std::string_view text) {
        add(text.size());
        bytes(text.data(), text.size());
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 1469598103934665603ull;
};

} // namespace quarro
