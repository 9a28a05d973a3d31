// The game's sounds and music by name, all made in code when the mixer first needs their samples.
#pragma once

#include "engine/audio.h"

#include <string_view>
#include <vector>

namespace quarro {

// Clip names, for the scenes and templates that give sound sources their clips.
namespace soundName {
inline constexpr std::string_view buttonClick = "buttonClick"; // any press of the interface
inline constexpr std::string_view movement = "movement";       // a character walks one cell
inline constexpr std::string_view jump = "jump";               // a character hops over a slide piece
inline constexpr std::string_view slide = "slide";             // a character glides over ice
inline constexpr std::string_view crack = "crack";             // a piece cracks and breaks
inline constexpr std::string_view sink = "sink";               // a piece sinks away
inline constexpr std::string_view fall = "fall";               // a character falls off the board
inline constexpr std::string_view boardLoss =
    "boardLoss"; // the pieces take the characters; played from 1 s in
inline constexpr std::string_view levelWon = "levelWon";
inline constexpr std::string_view hint = "hint";
inline constexpr std::string_view coin = "coin";
inline constexpr std::string_view breath = "breath"; // the idle character breathes, three times in a row
inline constexpr std::string_view lock = "lock";
inline constexpr std::string_view transport = "transport";
inline constexpr std::string_view recordBeep = "recordBeep";
inline constexpr std::string_view replay = "replay";
inline constexpr std::string_view pieceArrive = "pieceArrive"; // a soft knock as a piece is reached
inline constexpr std::string_view mirror = "mirror";
// Ambience loops of the day and the night.
inline constexpr std::string_view birds = "birds";
inline constexpr std::string_view owl = "owl";
// Music loops: calm music for the level selection and three tracks for play.
inline constexpr std::string_view musicLevelSelection = "musicLevelSelection";
inline constexpr std::string_view musicGame1 = "musicGame1";
inline constexpr std::string_view musicGame2 = "musicGame2";
inline constexpr std::string_view musicGame3 = "musicGame3";
} // namespace soundName

// Every name above, in that order.
const std::vector<std::string_view>& soundNames();
// The clip of that name, made once and shared by every scene; null for a name that is not ours.
// Its length is known at once; its samples are synthesised on first use.
AudioClipHandle sound(std::string_view name);
// A new clip of that name, not shared and with its own samples, at any rate; null for an unknown name.
AudioClipHandle makeSound(std::string_view name, int sampleRate = 44100);
// Whether the clip is a loop (music and ambience): its end runs straight into its start.
bool isLoopingSound(std::string_view name);

} // namespace quarro
