// The wire format between the game's network client and quarro-server: JSON bodies of each operation.
#pragma once

#include "protocol/backend_client.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quarro::protocol {

// Paths of the HTTP API.
inline constexpr const char* kAuthPath = "/v1/auth/device";
inline constexpr const char* kAccountPath = "/v1/account";
inline constexpr const char* kEventsPath = "/v1/events";
inline constexpr const char* kPropertiesPath = "/v1/properties/"; // followed by the short code
inline constexpr const char* kMessagesPath = "/v1/messages";
inline constexpr const char* kHealthPath = "/v1/health";

// Limits a request must keep; the server refuses anything beyond them with a 4xx answer.
inline constexpr size_t kMaxIdLength = 128;
inline constexpr size_t kMaxEventKeyLength = 64;
inline constexpr size_t kMaxAttributes = 16;
inline constexpr size_t kMaxAttributeText = 8192;

// A device id or request id: 1 to 128 characters of letters, digits and "-_./" (never ':', which
// the server keeps for ids of its own).
bool validId(std::string_view id);
// An event key: a letter, then up to 63 letters, digits and "_.-".
bool validEventKey(std::string_view key);

// ---- Requests ----

struct AuthRequest {
    std::string deviceId;
};
std::string writeAuthRequest(const AuthRequest& request);
// On failure `error` names the member and the reason ("deviceId: expected a string").
std::optional<AuthRequest> readAuthRequest(std::string_view body, std::string& error);

struct EventRequest {
    LogEventRequest event;
    std::string requestId; // empty: not durable
};
std::string writeEventRequest(const LogEventRequest& event, std::string_view requestId);
std::optional<EventRequest> readEventRequest(std::string_view body, std::string& error);

// ---- Answers ----

// Every answer body is an object; a refused request carries "errors", an object of texts.
std::string writeErrors(const BackendErrors& errors);

struct AuthAnswer {
    std::string token;
    std::string userId;
    int64_t expiresIn = 0; // seconds
};
std::string writeAuthAnswer(const AuthAnswer& answer);

std::string writeAccountAnswer(std::string_view userId, int64_t hintcoin);
std::string writePropertyAnswer(const std::map<std::string, std::string>& property);

// One message of the account's queue, by its id in the queue.
struct QueuedMessage {
    int64_t id = 0;
    std::variant<AchievementEarnedMessage, ScriptMessage> message;
};
std::string writeMessagesAnswer(const std::vector<QueuedMessage>& messages);
// The stored body of one message (without its id), and back.
std::string writeMessageBody(const std::variant<AchievementEarnedMessage, ScriptMessage>& message);

// What the client reads from an answer body. A body that is not what the operation answers is a
// "protocol" error naming the member.
BackendErrors readErrors(std::string_view body);
std::optional<AuthAnswer> readAuthAnswer(std::string_view body, std::string& error);
std::optional<AccountDetailsAnswer> readAccountAnswer(std::string_view body, std::string& error);
std::optional<PropertySetAnswer> readPropertyAnswer(std::string_view body, std::string& error);
std::optional<std::vector<QueuedMessage>> readMessagesAnswer(std::string_view body, std::string& error);
std::optional<std::variant<AchievementEarnedMessage, ScriptMessage>> readMessageBody(std::string_view body,
                                                                                     std::string& error);

} // namespace quarro::protocol
