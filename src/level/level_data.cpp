// Names of the level-event enumerations as level files write them.
#include "level/level_data.h"

#include <array>
#include <utility>

namespace quarro {

namespace {
// Read in both directions, by nameOf for writing a name and by valueOf for parsing one, so each
// value and each name must appear once.
constexpr std::array<std::pair<Direction, std::string_view>, 4> directionNames{{
    {Direction::UP, "UP"},
    {Direction::DOWN, "DOWN"},
    {Direction::LEFT, "LEFT"},
    {Direction::RIGHT, "RIGHT"},
}};

constexpr std::array<std::pair<EventType, std::string_view>, 8> eventTypeNames{{
    {EventType::CREATE_PLAYER, "CREATE_PLAYER"},
    {EventType::CREATE_BOX, "CREATE_BOX"},
    {EventType::REMOVE, "REMOVE"},
    {EventType::TRANSPORT, "TRANSPORT"},
    {EventType::MOVE_PLAYER, "MOVE_PLAYER"},
    {EventType::MOVE_BOX, "MOVE_BOX"},
    {EventType::RECORD, "RECORD"},
    {EventType::REPLAY, "REPLAY"},
}};

// A linear search over a table of any length; N is deduced from the array. A value without an
// entry gives an empty view, not an error.
template <class E, size_t N>
std::string_view nameOf(const std::array<std::pair<E, std::string_view>, N>& names, E value) {
    for (const auto& [v, name] : names)
        if (v == value) return name;
    return {};
}

// The reverse search compares whole names exactly, so "UP " with a trailing space finds nothing.
template <class E, size_t N>
std::optional<E> valueOf(const std::array<std::pair<E, std::string_view>, N>& names, std::string_view name) {
    for (const auto& [v, n] : names)
        if (n == name) return v;
    return std::nullopt;
}
} // namespace

std::string_view directionName(Direction direction) {
    return nameOf(directionNames, direction);
}
Direction oppositeDirection(Direction direction) {
    switch (direction) {
    case Direction::UP: return Direction::DOWN;
    case Direction::DOWN: return Direction::UP;
    case Direction::LEFT: return Direction::RIGHT;
    case Direction::RIGHT: return Direction::LEFT;
    }
    // Only a value outside the enumeration gets here, and it comes back unchanged.
    return direction;
}

std::optional<Direction> directionFromName(std::string_view name) {
    return valueOf(directionNames, name);
}
// The view points at a literal of the table, so callers may keep it.
std::string_view eventTypeName(EventType type) {
    return nameOf(eventTypeNames, type);
}
std::optional<EventType> eventTypeFromName(std::string_view name) {
    return valueOf(eventTypeNames, name);
}

} // namespace quarro
