// SDL's URL opener and desktop notifications over D-Bus.
#include "platform/device_services.h"

#include "engine/log.h"

#include <SDL.h>
#ifndef __EMSCRIPTEN__
#include <dbus/dbus.h>
#endif

#include <cstdlib>
#include <filesystem>

namespace quarro {

// Hands links to SDL and notifications to the desktop, logging how each link attempt went. Outside
// the browser, setUp() tries once to reach a running notification service, and show() then sends
// each notification over that connection. Wherever the bus or the service can't be used, a
// log-backed service takes over, so callers see no difference.
bool SdlLinkOpener::open(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) == 0) {
        log_.write("links: opened " + url);
        return true;
    }
    log_.write("links: could not open " + url + ": " + SDL_GetError());
    return false;
}

#ifdef __EMSCRIPTEN__

// A browser page has no desktop notification service: notifications go to the log.
std::unique_ptr<NotificationService> createDesktopNotifications(Log& log) {
    return std::make_unique<LoggedNotifications>(log);
}

#else

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// The desktop's service, reached over the session bus; falls back to the log when the bus or the
// service is missing, or a notification cannot be sent.
class DesktopNotifications : public NotificationService {
  public:
    explicit DesktopNotifications(Log& log) : log_(log), fallback_(log) {}
    // A private connection has to be closed before its last reference is dropped. bus_ is null
    // when setUp() never ran or fell back to the log.
    ~DesktopNotifications() override {
        if (!bus_) return;
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
    }

    void setUp(const std::string& appId) override {
        if (setUp_) return;
        // Set before the attempt, so a failed one is not repeated and isSetUp() is true on the
        // fallback path too.
        setUp_ = true;
        // Only a session bus that runs already: libdbus would otherwise start a bus daemon of its own.
        const std::string address = sessionBusAddress();
        if (address.empty()) {
            log_.write("notifications: no session bus is running");
            fallback_.setUp(appId);
            return;
        }
        DBusError error;
        dbus_error_init(&error);
        // Private, so this object owns the connection and may close it; libdbus forbids closing a
        // shared one.
        bus_ = dbus_connection_open_private(address.c_str(), &error);
        // A connection opened this way must register with the bus before it can send other
        // messages. A failure leaves its reason in error for the log line below.
        if (bus_ && !dbus_bus_register(bus_, &error)) {
            dbus_connection_close(bus_);
            dbus_connection_unref(bus_);
            bus_ = nullptr;
        }
        if (!bus_) {
            log_.write(std::string("notifications: no session bus (") + (error.message ? error.message : "unknown") +
                       ")");
            dbus_error_free(&error);
            fallback_.setUp(appId);
            return;
        }
        // Stops libdbus from ending the whole process when the bus goes away.
        dbus_connection_set_exit_on_disconnect(bus_, false);
        // A failed query also reads as false, so it takes the same fallback as a service that
        // isn't running.
        const bool running = dbus_bus_name_has_owner(bus_, kService, &error);
        dbus_error_free(&error);
        if (!running) {
            dbus_connection_close(bus_);
            dbus_connection_unref(bus_);
            bus_ = nullptr;
            fallback_.setUp(appId);
            return;
        }
        log_.write("notifications: set up for app " + appId + "; shown through the desktop's notification service");
    }

    bool isSetUp() const override { return setUp_; }

    void show(const std::string& title, const std::string& body) override {
        // A true result from send() means the message was queued, not that the desktop showed it.
        if (!bus_ || !send(title, body)) fallback_.show(title, body);
    }

  private:
    static std::string sessionBusAddress() {
        if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
            // With XDG_RUNTIME_DIR at /run/user/1000 this gives unix:path=/run/user/1000/bus,
            // provided that socket exists.
            const std::string socket = std::string(runtime) + "/bus";
            std::error_code ec;
            if (std::filesystem::exists(socket, ec)) return "unix:path=" + socket;
        }
        return {};
    }

    bool send(const std::string& title, const std::string& body) {
        DBusMessage* call = dbus_message_new_method_call(kService, kPath, kService, "Notify");
        if (!call) return false;
        const char* app = "Quarro";
        const char* icon = "";
        const char* summary = title.c_str();
        const char* text = body.c_str();
        // Zero asks for a new notification rather than replacing one; the timeout of -1 leaves its
        // duration to the desktop.
        dbus_uint32_t replaces = 0;
        dbus_int32_t timeout = -1;
        DBusMessageIter args, actions, hints;
        dbus_message_iter_init_append(call, &args);
        // Arguments must follow the order of Notify's signature, and the first failed append skips
        // the rest.
        bool ok = dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &app) &&
                  dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces) &&
                  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon) &&
                  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summary) &&
                  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &text);
        // Actions and hints are empty, but the signature still needs both arrays, so each is
        // opened and closed at once.
        ok = ok && dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions) &&
             dbus_message_iter_close_container(&args, &actions);
        ok = ok && dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints) &&
             dbus_message_iter_close_container(&args, &hints);
        ok = ok && dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &timeout);
        // Sent without waiting for the answer: the frame goes on.
        ok = ok && dbus_connection_send(bus_, call, nullptr);
        // Sending only queues the message; flushing writes it out, as nothing else here drives the
        // connection.
        if (ok) dbus_connection_flush(bus_);
        // Releases this function's own reference on success and failure alike; a queued message is
        // held by the connection.
        dbus_message_unref(call);
        return ok;
    }

    Log& log_;
    LoggedNotifications fallback_;
    DBusConnection* bus_ = nullptr;
    bool setUp_ = false;
};

} // namespace

std::unique_ptr<NotificationService> createDesktopNotifications(Log& log) {
    return std::make_unique<DesktopNotifications>(log);
}

#endif

} // namespace quarro
