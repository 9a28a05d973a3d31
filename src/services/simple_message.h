// A message for the message panel: a backend text or an achievement notice.
#pragma once

#include <string>

namespace quarro {

enum class MessageType { MESSAGE = 0, ACHIEVEMENT = 1 };

struct SimpleMessage {
    std::string title;
    std::string body;
    // An achievement notice gets the panel's own fixed title in place of `title`.
    MessageType type = MessageType::MESSAGE;
};

} // namespace quarro
