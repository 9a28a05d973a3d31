// The tutorial scene's stand-in: a notice that the tutorial is not in the game yet and a way back.
#include "content/scenes/scenes.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "level/level_controller.h"
#include "services/consent_and_messages.h"

namespace quarro {

// Builds the scene in one pass: a camera that shows only a sky, a canvas with a fixed English
// notice, and a button that loads the "game" scene. `language` only picks the texts of the message
// panel, which comes last because it needs both the canvas and the loaded texts.
void buildTutorialPlaceholderScene(Scene& scene, const std::string& language) {
    GameObject& cam = scene.createObject("Main Camera");
    auto& camera = cam.addComponent<Camera>();
    camera.skyTop = Color::rgb(0xBFD9F2);
    camera.skyBottom = Color::rgb(0xF4E6F1);

    GameObject& canvas = scene.createObject("Canvas");
    canvas.addComponent<Canvas>();
    GameObject& notice = scene.createObject("Notice", &canvas);
    notice.addComponent<RectTransform>().place({0.5f, 0.5f}, {0, 80}, {1400, 200});
    auto& text = notice.addComponent<Text>();
    text.text = "The tutorial is not here yet.";
    text.fontSize = 72;
    text.bold = true;
    text.color = Color::rgb(0x3B3452);

    GameObject& back = scene.createObject("BackButton", &canvas);
    back.addComponent<RectTransform>().place({0.5f, 0.5f}, {0, -120}, {420, 130});
    auto& look = back.addComponent<Image>();
    look.color = Color::rgb(0x7F74B8);
    look.cornerRadius = 40;
    auto& button = back.addComponent<Button>();
    button.targetGraphic = &look;
    Engine& engine = scene.engine();
    // The handler runs after this function has returned, so it captures the engine, which it needs
    // for loading, and nothing of the scene that the press leaves.
    button.addOnClick([&engine] { engine.scenes().load("game"); });
    GameObject& label = scene.createObject("Label", &back);
    label.addComponent<RectTransform>().stretch();
    auto& labelText = label.addComponent<Text>();
    labelText.text = "Back to the levels";
    labelText.fontSize = 46;
    labelText.bold = true;
    labelText.color = Color::rgb(0xFFF8EE);

    // The backend's messages reach this scene too.
    LanguageDO texts;
    // A failed load leaves `texts` at its default values; the message panel is still built, with
    // whatever words those defaults hold.
    if (auto loaded = LevelController(engine.resources(), engine.log()).LoadLanguageData(language)) texts = *loaded;
    auto& messages = cam.addComponent<MessagePanelShower>();
    messages.messageController = &buildMessagePanel(scene, canvas, texts);
    messages.achievementTitle = texts.iapPanel.messageTitle;
}

} // namespace quarro
