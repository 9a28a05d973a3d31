// The ad network the ad policy shows full-screen ads through.
#pragma once

#include "engine/object.h"

#include <functional>
#include <string>

namespace quarro {

enum class ShowResult { Failed, Skipped, Finished };

const char* showResultName(ShowResult result);

// A component of the game scene. Results are answered on the main thread, in a frame after the call.
class AdNetwork : public Component {
  public:
    using ResultHandler = std::function<void(ShowResult)>;

    // `gameId` is the game's identifier at the network.
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool isInitialized() const = 0;
    // An ad for `placement` can be shown now.
    virtual bool isReady(const std::string& placement) const = 0;
    // Shows an ad of `placement`; `handler` is answered once, when it has ended or could not be shown.
    virtual void show(const std::string& placement, ResultHandler handler) = 0;
};

} // namespace quarro
