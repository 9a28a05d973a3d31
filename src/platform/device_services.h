// The desktop's link opener and notifications.
#pragma once

#include "engine/device_services.h"

#include <memory>

namespace quarro {

class Log;

// Opens links with SDL's URL opener (the desktop's browser).
class SdlLinkOpener : public LinkOpener {
  public:
    explicit SdlLinkOpener(Log& log) : log_(log) {}
    bool open(const std::string& url) override;

  private:
    Log& log_;
};

// Shows notifications through the desktop's notification service on the session bus where one runs,
// and writes them to the log where none does.
std::unique_ptr<NotificationService> createDesktopNotifications(Log& log);

} // namespace quarro
