// Services of the device the game runs on that the platform provides: opening links and notifications.
#pragma once

#include <string>
#include <vector>

namespace quarro {

class Log;

// Opens a web link outside the game (the store's page of the game, for one).
class LinkOpener {
  public:
    virtual ~LinkOpener() = default;
    // False with a line in the log when the link could not be handed over.
    virtual bool open(const std::string& url) = 0;
};

// Keeps every link asked for and opens none: tests, and runs that must not leave the game.
class RecordingLinkOpener : public LinkOpener {
  public:
    explicit RecordingLinkOpener(Log* log = nullptr) : log_(log) {}
    bool open(const std::string& url) override;
    const std::vector<std::string>& opened() const { return opened_; }

  private:
    Log* log_;
    std::vector<std::string> opened_;
};

// The device's notifications. Set up once with the game's identifier at the notification service; then a
// notification shows as the system's own, also while the game is in front.
class NotificationService {
  public:
    virtual ~NotificationService() = default;
    // `appId` names the game at the service (a UUID).
    virtual void setUp(const std::string& appId) = 0;
    virtual bool isSetUp() const = 0;
    virtual void show(const std::string& title, const std::string& body) = 0;
};

// Writes each notification to the log: where no notification service runs.
class LoggedNotifications : public NotificationService {
  public:
    explicit LoggedNotifications(Log& log) : log_(log) {}
    void setUp(const std::string& appId) override;
    bool isSetUp() const override { return setUp_; }
    void show(const std::string& title, const std::string& body) override;

  private:
    Log& log_;
    bool setUp_ = false;
};

} // namespace quarro
