// Particle effects simulated as state.
#include "engine/effects.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace quarro {

// Moves a set of particles forward frame by frame and decides when the effect is over. play emits
// the burst, update adds the steady stream, ages and moves the particles and drops the expired
// ones, and stop clears everything at once. Emitting ends before playing does, so the last
// particles can live out their time.
void ParticleEffect::awake() {
    if (playOnAwake) play();
}

void ParticleEffect::play() {
    if (!isActive()) return;
    playing_ = emitting_ = true;
    elapsed_ = 0;
    carry_ = 0;
    emit(burst);
}

void ParticleEffect::stop() {
    emitting_ = false;
    playing_ = false;
    particles_.clear();
}

void ParticleEffect::emit(int count) {
    Random& rnd = engine().random();
    Vec3 origin = object().worldPosition();
    for (int i = 0; i < count; ++i) {
        float angle = rnd.range(0.0f, 6.2831853f);
        // A spread of 0.5 tilts up to 45 degrees from straight up, and 1 reaches the horizontal.
        float tilt = rnd.range(0.0f, spread) * 1.5707963f; // 0 straight up
        Vec3 dir{std::sin(tilt) * std::cos(angle), std::cos(tilt), std::sin(tilt) * std::sin(angle)};
        float s = speed * rnd.range(0.6f, 1.0f);
        particles_.push_back({origin, dir * s, 0, lifetime * rnd.range(0.7f, 1.0f), size * rnd.range(0.7f, 1.3f)});
    }
}

void ParticleEffect::update(float dt) {
    if (!playing_) return;
    elapsed_ += dt;
    if (emitting_) {
        if (rate > 0) {
            carry_ += rate * dt;
            int n = static_cast<int>(carry_);
            // The fraction waits for later frames: a rate of 10 with dt 0.25 gives 2.5, so 2 are
            // emitted now and 0.5 is carried.
            carry_ -= static_cast<float>(n);
            emit(n);
        }
        if (elapsed_ >= duration) {
            if (looping) {
                elapsed_ = 0;
                emit(burst);
            } else {
                emitting_ = false;
            }
        }
    }
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity.y += gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    if (!emitting_ && particles_.empty()) playing_ = false;
}

} // namespace quarro
