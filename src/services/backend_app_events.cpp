// App events written to the embedded backend's file; a failure there never stops the game.
#include "services/backend_app_events.h"

#include "engine/engine.h"
#include "engine/json_writer.h"
#include "services/local_backend.h"
#include "store/epoch.h"

namespace quarro {

void BackendAppEvents::record(const char* name, const std::string& parameters) {
    if (!backend) {
        engine().log().write(std::string("app events: ") + name + " " + parameters + " (no backend to keep it)");
        return;
    }
    backend->recordAppEvent(backend->deviceId(), name, parameters, Epoch::Current());
}

void BackendAppEvents::activateApp() {
    record(kActivateApp, "{}");
}

void BackendAppEvents::logAchieveLevelEvent(int32_t levelNumber) {
    record(kLevelAchieved, JsonObjectWriter().text(kLevelParameter, std::to_string(levelNumber)).str());
}

} // namespace quarro
