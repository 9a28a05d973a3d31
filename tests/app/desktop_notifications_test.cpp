// Desktop notifications over a session bus of the test's own, with the test as the notification service.
#include "engine/log.h"
#include "platform/device_services.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quarro {
namespace {

// A session bus daemon for this test only, ended with it.
class PrivateBus {
  public:
    PrivateBus() {
        pipe_ = popen("exec dbus-daemon --session --nofork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!pipe_) return;
        char line[512];
        if (std::fgets(line, sizeof line, pipe_)) address_ = std::string(line).substr(0, std::string(line).find('\n'));
        if (std::fgets(line, sizeof line, pipe_)) pid_ = std::atoi(line);
    }
    ~PrivateBus() {
        if (pid_ > 0) {
            const std::string kill = "kill " + std::to_string(pid_);
            std::system(kill.c_str());
        }
        if (pipe_) pclose(pipe_);
    }
    const std::string& address() const { return address_; }

  private:
    FILE* pipe_ = nullptr;
    std::string address_;
    int pid_ = 0;
};

// Sets an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_.empty())
            unsetenv(name_);
        else
            setenv(name_, old_.c_str(), 1);
    }

  private:
    const char* name_;
    std::string old_;
};

TEST(DesktopNotifications, AreSentToTheDesktopServiceWhereOneRunsAndLoggedWhereNoneDoes) {
    PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon could not be started";
    const ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address());

    // No service owns the name yet: the notification goes to the log.
    {
        Log log;
        auto notifications = createDesktopNotifications(log);
        notifications->setUp("5b0c2a4e-8f7d-4c1a-9e36-2d7f4a91c0b3");
        notifications->show("Quarro", "Back for more?");
        EXPECT_TRUE(log.contains("no desktop notification service")) << log.lines().front();
        EXPECT_TRUE(log.contains("notifications: Quarro: Back for more?"));
    }

    // The test plays the desktop's notification service.
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* service = dbus_connection_open_private(bus.address().c_str(), &error);
    ASSERT_NE(service, nullptr) << error.message;
    ASSERT_TRUE(dbus_bus_register(service, &error)) << error.message;
    ASSERT_EQ(dbus_bus_request_name(service, "org.freedesktop.Notifications", 0, &error),
              DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER);

    Log log;
    auto notifications = createDesktopNotifications(log);
    notifications->setUp("5b0c2a4e-8f7d-4c1a-9e36-2d7f4a91c0b3");
    EXPECT_TRUE(notifications->isSetUp());
    EXPECT_TRUE(log.contains("shown through the desktop's notification service"));
    notifications->show("Quarro", "Back for more?");

    std::string summary, body;
    // The call arrives within a few reads; the loop is bounded so a lost call fails instead of hanging.
    for (int i = 0; i < 50 && summary.empty(); ++i) {
        dbus_connection_read_write(service, 100);
        while (DBusMessage* m = dbus_connection_pop_message(service)) {
            if (dbus_message_is_method_call(m, "org.freedesktop.Notifications", "Notify")) {
                const char *app = nullptr, *icon = nullptr, *s = nullptr, *b = nullptr;
                dbus_uint32_t replaces = 0;
                if (dbus_message_get_args(m, &error, DBUS_TYPE_STRING, &app, DBUS_TYPE_UINT32, &replaces,
                                          DBUS_TYPE_STRING, &icon, DBUS_TYPE_STRING, &s, DBUS_TYPE_STRING, &b,
                                          DBUS_TYPE_INVALID)) {
                    summary = s;
                    body = b;
                }
            }
            dbus_message_unref(m);
        }
    }
    EXPECT_EQ(summary, "Quarro");
    EXPECT_EQ(body, "Back for more?");
    EXPECT_FALSE(log.contains("notifications: Quarro:")) << "not logged when shown";
    dbus_connection_close(service);
    dbus_connection_unref(service);
}

} // namespace
} // namespace quarro
