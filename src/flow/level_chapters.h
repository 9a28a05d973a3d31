// The level selection's chapters: twenty level buttons at a time, so that the row stays short to page
// through and costs the same to draw however many levels the game ships.
#pragma once

#include "engine/handle.h"
#include "engine/ui.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarro {

inline constexpr int32_t kLevelsPerChapter = 20;

// Chapters of `levels` levels; at least 1.
int32_t chapterCount(int32_t levels);
// The chapter of the level button at `index` (0 for level 1).
int32_t chapterOf(int32_t index);
// "21–40": the levels of a chapter, the last one cut at `levels`.
std::string chapterLabel(int32_t chapter, int32_t levels);
// Shows the buttons of `chapter` and hides the others.
void showChapter(const std::vector<Handle<Button>>& buttons, int32_t chapter);
// The chapter whose first button is shown; 0 when none is.
int32_t shownChapter(const std::vector<Handle<Button>>& buttons);

} // namespace quarro
