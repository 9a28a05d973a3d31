// Uniform random numbers from the game's one seeded generator.
#include "engine/random.h"

namespace quarro {

float Random::value() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(gen_); }

float Random::range(float min, float max) {
    if (!(max > min)) return min;
    return std::uniform_real_distribution<float>(min, max)(gen_);
}

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    return std::uniform_int_distribution<int>(min, maxExclusive - 1)(gen_);
}

} // namespace quarro
