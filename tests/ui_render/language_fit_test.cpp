// Every language's words in the boxes the game scene gives them, measured with the game's own font and
// line breaking: no word is cut between letters and no text runs out of its box, on a wide and a tall
// screen.
#include "../game/game_harness.h"
#include "flow/language_choice.h"
#include "level/level_controller.h"
#include "platform/text_layout.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quarro::test {
namespace {

// The game's two faces at every pixel size asked for.
class Fonts {
  public:
    Fonts() { ok_ = TTF_WasInit() || TTF_Init() == 0; }
    ~Fonts() {
        for (auto& [key, font] : open_)
            TTF_CloseFont(font);
    }
    bool ok() const { return ok_; }
    TTF_Font* get(int px, bool bold) {
        auto [it, fresh] = open_.try_emplace({px, bold}, nullptr);
        if (fresh) {
            const std::string file = std::string(QUARRO_ASSETS_DIR) +
                                     (bold ? "/Fonts/DejaVuSans-Bold.ttf" : "/Fonts/DejaVuSans.ttf");
            it->second = TTF_OpenFont(file.c_str(), px);
        }
        return it->second;
    }

  private:
    bool ok_ = false;
    std::map<std::pair<int, bool>, TTF_Font*> open_;
};

struct Fit {
    bool wordCut = false;
    int width = 0, height = 0; // of the laid-out block, pixels
};

Fit layOut(Fonts& fonts, const std::string& text, int px, bool bold, int wrapWidth) {
    TTF_Font* font = fonts.get(px, bold);
    if (!font) return {};
    auto measure = [font](std::string_view run) {
        std::string s(run);
        int w = 0, h = 0;
        return TTF_SizeUTF8(font, s.c_str(), &w, &h) == 0 ? w : 0;
    };
    Fit fit;
    const std::vector<TextLine> lines = breakLines(text, wrapWidth, measure);
    for (size_t i = 0; i < lines.size(); ++i) {
        fit.width = std::max(fit.width, lines[i].width);
        // A line that ends inside a word, not at a space, a line end or the text's end.
        const size_t end = lines[i].end;
        if (i + 1 < lines.size() && end < text.size() && text[end] != ' ' && text[end] != '\n' &&
            end > lines[i].begin && text[end - 1] != ' ' && text[end - 1] != '-')
            fit.wordCut = true;
    }
    // As the text is drawn: a line skip between lines, the font's height for the last.
    fit.height =
        std::max<int>(0, static_cast<int>(lines.size()) - 1) * TTF_FontLineSkip(font) + TTF_FontHeight(font);
    return fit;
}

size_t codePoints(const std::string& s) {
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// The game scene, or the tutorial's, over the shipped content in one language.
class LanguageWorld : public GameWorld {
  public:
    LanguageWorld(const std::string& language, bool tutorial, int width, int height)
        : GameWorld(
              QUARRO_ASSETS_DIR, {},
              [language, tutorial](Scene& scene, SettingsStore* settings) {
                  if (tutorial)
                      buildTutorialScene(scene, settings, language);
                  else
                      buildGameScene(scene, settings, language);
              },
              width, height) {}
};

void showAll(GameObject& o) {
    o.setShown(true);
    for (GameObject* child : o.children())
        showAll(*child);
}

// The words a text shows at some time: its own, or for the texts the game fills in as it goes, every
// entry it can be given.
std::vector<std::string> wordsOf(const GameObject& o, const Text& text, const LanguageDO& lang) {
    const std::string name = o.name();
    const GameObject* parent = o.parent();
    if (name == "IntroText") return lang.introduction;
    if (parent && parent->name() == "WatchVideoButton") return lang.watchVideo;
    if (name == "GameOverReason")
        return {lang.gamePanel.fellIntoGap, lang.gamePanel.fellOffBoard, lang.gamePanel.piecesLeft,
                lang.gamePanel.lastCharacterLost};
    if (parent && parent->name() == "ButtonLanguageLabel")
        return {lang.settingsPanel.language, lang.settingsPanel.languageNote};
    return {text.text};
}

TEST(LanguageFit, EveryTextFitsItsBoxInEveryLanguage) {
    Fonts fonts;
    ASSERT_TRUE(fonts.ok()) << TTF_GetError();
    Log log;
    const std::vector<std::string> languages = shippedLanguages(Resources(QUARRO_ASSETS_DIR));
    ASSERT_GE(languages.size(), 6u);
    for (const std::string& language : languages) {
        const std::optional<LanguageDO> lang =
            LevelController(Resources(QUARRO_ASSETS_DIR), log).LoadLanguageData(language);
        ASSERT_TRUE(lang.has_value()) << language;
        for (bool tutorial : {false, true})
            for (auto [width, height] : {std::pair{1280, 720}, std::pair{1080, 2340}}) {
                SCOPED_TRACE(language + (tutorial ? " tutorial " : " game ") + std::to_string(width) + "x" +
                             std::to_string(height));
                LanguageWorld world(language, tutorial, width, height);
                world.step(30);
                GameObject* canvas = world.scene().findAny("Canvas");
                ASSERT_NE(canvas, nullptr);
                showAll(*canvas);
                int measured = 0;
                for (const UiElement& e : world.engine.ui().collect(world.scene(), world.engine.screen())) {
                    const Text* text = e.object->getComponent<Text>();
                    if (!text || e.clipped) continue;
                    const int px = static_cast<int>(std::lround(text->fontSize * std::abs(e.scale)));
                    const float boxW = e.box.size().x, boxH = e.box.size().y;
                    if (px < 1 || boxW < 1) continue;
                    for (const std::string& words : wordsOf(*e.object, *text, *lang)) {
                        // Signs of a letter or two ("✕", "i", "$") are drawn larger than their box on
                        // purpose.
                        if (codePoints(words) <= 2) continue;
                        const Fit fit = layOut(fonts, words, px, text->bold,
                                               text->wrap ? static_cast<int>(std::lround(boxW)) : 0);
                        const std::string where = e.object->path() + " \"" + words + "\"";
                        EXPECT_FALSE(fit.wordCut) << where << " breaks inside a word";
                        EXPECT_LE(fit.width, boxW + 1) << where;
                        EXPECT_LE(fit.height, boxH * 1.15f + 2)
                            << where << " at " << px << " px in a box " << boxH << " px high";
                        ++measured;
                    }
                }
                EXPECT_GT(measured, tutorial ? 20 : 100);
            }
    }
}

} // namespace
} // namespace quarro::test
