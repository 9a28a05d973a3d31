// Particle effects: simple bursts and streams, simulated as state and drawn by the platform.
#pragma once

#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace quarro {

class ParticleEffect : public Component {
public:
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
        float life = 1;
        float size = 0.1f;
    };

    Color startColor = Color::rgb(0xffffff);
    Color endColor = Color::rgb(0xffffff, 0);
    int burst = 24;            // particles at play
    float rate = 0;            // particles per second while playing (0: burst only)
    float duration = 0.6f;     // seconds the effect emits; it plays until the last particle is gone
    bool looping = false;
    float lifetime = 0.8f;
    float speed = 2.0f;
    float spread = 1.0f;       // 0: straight up, 1: every direction of the upper half
    float gravity = -4.0f;
    float size = 0.12f;
    bool playOnAwake = false;

    // An effect that is not active does not start; hiding a playing one stops it.
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    const std::vector<Particle>& particles() const { return particles_; }

    void awake() override;
    void update(float dt) override;
    bool onlyLooks() const override { return true; }
    void onDisable() override { stop(); }

private:
    void emit(int count);
    bool playing_ = false;
    bool emitting_ = false;
    float elapsed_ = 0;
    float carry_ = 0;
    std::vector<Particle> particles_;
};

} // namespace quarro
