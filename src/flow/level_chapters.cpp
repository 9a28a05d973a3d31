// The level selection's chapters: which buttons show, and the label of a chapter.
#include "flow/level_chapters.h"

#include <algorithm>

namespace quarro {

int32_t chapterCount(int32_t levels) {
    return std::max(1, (levels + kLevelsPerChapter - 1) / kLevelsPerChapter);
}

int32_t chapterOf(int32_t index) {
    return std::max(0, index) / kLevelsPerChapter;
}

std::string chapterLabel(int32_t chapter, int32_t levels) {
    const int32_t first = chapter * kLevelsPerChapter + 1;
    const int32_t last = std::min(levels, first + kLevelsPerChapter - 1);
    return std::to_string(first) + "\xE2\x80\x93" + std::to_string(last);
}

void showChapter(const std::vector<Handle<Button>>& buttons, int32_t chapter) {
    for (size_t k = 0; k < buttons.size(); ++k)
        if (Button* button = buttons[k].get())
            button->object().setShown(chapterOf(static_cast<int32_t>(k)) == chapter);
}

int32_t shownChapter(const std::vector<Handle<Button>>& buttons) {
    for (size_t k = 0; k < buttons.size(); k += kLevelsPerChapter)
        if (Button* button = buttons[k].get(); button && button->object().shown())
            return chapterOf(static_cast<int32_t>(k));
    return 0;
}

} // namespace quarro
