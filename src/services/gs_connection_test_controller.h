// The panel shown when a coin feature is used while the backend is unreachable: retry, or wait a minute.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

#include <string>

namespace quarro {

class Text;

class GSConnectionTestController : public Component {
  public:
    // Filled by the game scene's language loader from the panel's texts.
    Handle<Text> header;
    Handle<Text> message;
    Handle<Text> okButtonText;
    Handle<Text> waitingForConnectionText;
    Handle<GameObject> okButton;
    Handle<GameObject> waitingForConnection; // the waiting indicator
    bool startWaitingTime = false;
    float waitingTime = 60.0f; // seconds
    float waitingTimeRemaining = 60.0f;

    // The panel is its object: showing it runs this.
    void onEnable() override;
    void update(float dt) override;

    // The retry button: closes the panel when the backend is there, otherwise waits for it.
    void closeGsConnectionTestPanel();
    void startWaitingState();
    void stopWaitingState();
    void closeGsConnectionTestPanelBasic();
    void setPanelTemplate(const std::string& headerText, const std::string& messageText);

  private:
    void showWaiting(bool waiting);
};

} // namespace quarro
