// The tutorial scene's menu: the shared menu, whose joystick switch only shows the joystick here.
#pragma once

#include "engine/handle.h"
#include "flow/scene_menu.h"

namespace quarro {

class GameScriptTutorial;

// Like the game scene's menu less the level selection, the shop, the quit question and the switches
// past music, sound and joystick. Its joystick switch only shows the joystick for this scene: the
// stored setting is the game scene's own.
class MenuTutorial : public SceneMenu {
  public:
    Handle<GameScriptTutorial> gameScriptTutorial;

    void start() override;

    void joystickButtonClick() override;

  protected:
    void pauseScene(bool paused) override;
    void setSceneMusic(bool on) override;
    void setSceneSound(bool on) override;
    void hideRecordPanel() override;
    void restartScene() override;
};

} // namespace quarro
