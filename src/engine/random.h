// The one seedable source of randomness in the game.
#pragma once

#include <cstdint>
#include <random>

namespace quarro {

class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }
    // Uniform in [0, 1).
    float value();
    // Uniform in [min, max] for decimals.
    float range(float min, float max);
    // Uniform in [min, maxExclusive) for whole numbers; min when the range is empty.
    int range(int min, int maxExclusive);

private:
    std::mt19937_64 gen_;
};

} // namespace quarro
