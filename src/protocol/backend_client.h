// The game's side of the cloud backend: the requests it sends, the answers and reports it gets back.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace quarro {

// The error object of an answer, member by member ("authentication": "NOTAUTHORIZED"); empty when
// the request succeeded.
using BackendErrors = std::map<std::string, std::string>;

// Error members every client uses for the same situations, so the game reads them alike.
inline constexpr const char* kAuthenticationError = "authentication";
inline constexpr const char* kNotAuthorized = "NOTAUTHORIZED";
inline constexpr const char* kConnectionError = "connection";

// Names of the game's protocol with its backend.
inline constexpr const char* kHintcoinCurrency = "hintcoin";
inline constexpr const char* kPackagesShortCode = "packages";
// The members of the package set, in the order the game reads them.
inline constexpr const char* kPackageMembers[] = {"p1", "p2", "p3", "p4"};
inline constexpr const char* kCoinsAddEvent = "coinsAdd";
inline constexpr const char* kErrorLogEvent = "errorLog";
inline constexpr const char* kAddAchievementEvent = "addAchievement";

struct BackendAnswer {
    BackendErrors errors;
    bool hasErrors() const { return !errors.empty(); }
};

struct AccountDetailsAnswer : BackendAnswer {
    std::string userId;
    // Balances by currency name ("hintcoin"); absent when the answer carried no "currencies".
    std::optional<std::map<std::string, int64_t>> currencies;
};

struct PropertySetAnswer : BackendAnswer {
    // Member name ("p1") to the member's value written as JSON text.
    std::map<std::string, std::string> property;
};

using EventAttribute = std::variant<int64_t, std::string>;

struct LogEventRequest {
    std::string eventKey;
    std::map<std::string, EventAttribute> attributes;
    // Kept by the client until the backend has answered it, across restarts too. The backend applies
    // a durable request once however often it is sent.
    bool durable = false;
};

struct AchievementEarnedMessage {
    std::string achievementName;
    std::string title;
    std::map<std::string, int64_t> currencyAwards;
};

struct ScriptMessage {
    std::string extCode;
    std::map<std::string, std::string> data; // "title", "summary" ...
};

// The handlers of what the backend reports on its own.
struct BackendReports {
    std::function<void(bool available)> availability;
    std::function<void(const AchievementEarnedMessage&)> achievementEarned;
    std::function<void(const ScriptMessage&)> scriptMessage;
};

// A client of the backend. Requests return at once; every answer and report is delivered on the main
// thread from `poll()`, never inside the call that sent the request. A network client and the
// embedded local backend both sit behind this.
class BackendClient {
  public:
    template <class Answer> using Reply = std::function<void(const Answer&)>;

    virtual ~BackendClient() = default;

    // Registers the report handlers; availability is reported after this, as on connecting.
    virtual void listen(BackendReports reports) = 0;
    virtual void deviceAuthentication(Reply<BackendAnswer> reply) = 0;
    virtual void accountDetails(Reply<AccountDetailsAnswer> reply) = 0;
    virtual void logEvent(LogEventRequest request, Reply<BackendAnswer> reply) = 0;
    virtual void propertySet(std::string shortCode, Reply<PropertySetAnswer> reply) = 0;
    // Delivers the answers and reports that have arrived; called once per frame.
    virtual void poll() = 0;
};

} // namespace quarro
