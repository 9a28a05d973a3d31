// A colour that changes along [0, 1]: colour keys, blended linearly between them, held outside them.
#pragma once

#include "engine/math.h"

#include <vector>

namespace quarro {

struct ColorGradient {
    struct Key {
        float time;
        Color color;
    };
    std::vector<Key> keys; // sorted by time

    Color evaluate(float t) const {
        if (keys.empty()) return {1, 1, 1, 1};
        if (t <= keys.front().time) return keys.front().color;
        for (size_t i = 1; i < keys.size(); ++i) {
            if (t > keys[i].time) continue;
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            const float f = b.time > a.time ? (t - a.time) / (b.time - a.time) : 1;
            return {a.color.r + (b.color.r - a.color.r) * f, a.color.g + (b.color.g - a.color.g) * f,
                    a.color.b + (b.color.b - a.color.b) * f, a.color.a + (b.color.a - a.color.a) * f};
        }
        return keys.back().color;
    }
};

} // namespace quarro
