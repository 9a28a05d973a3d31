// App events (app activation, level achieved), each kept with its time in the embedded backend's file.
#pragma once

#include "play/game_scene_services.h"

#include <string>

namespace quarro {

class LocalBackend;

class BackendAppEvents : public AppEvents {
  public:
    static constexpr const char* kActivateApp = "activateApp";
    static constexpr const char* kLevelAchieved = "levelAchieved";
    static constexpr const char* kLevelParameter = "level";

    // The embedded backend of the running service; without one the events are only logged.
    LocalBackend* backend = nullptr;

    void activateApp() override;
    void logAchieveLevelEvent(int32_t levelNumber) override;

  private:
    void record(const char* name, const std::string& parameters);
};

} // namespace quarro
