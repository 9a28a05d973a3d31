// The link recorder and the logged notifications.
#include "engine/device_services.h"

#include "engine/log.h"

namespace quarro {

// Takes the place of the device's link and notification services by keeping or logging each
// request instead of carrying it out: links are stored in the order asked for, with an optional
// log line, while notifications go to the log whether or not setUp ran first.
bool RecordingLinkOpener::open(const std::string& url) {
    opened_.push_back(url);
    if (log_) log_->write("links: asked to open " + url + " (recorded, not opened)");
    return true;
}

void LoggedNotifications::setUp(const std::string& appId) {
    setUp_ = true;
    log_.write("notifications: set up for app " + appId +
               "; no desktop notification service, so notifications are written here");
}

void LoggedNotifications::show(const std::string& title, const std::string& body) {
    log_.write("notifications: " + title + ": " + body);
}

} // namespace quarro
