// The template catalogue's contents: which builder makes each "Prefabs/" path.
#include "content/templates.h"

#include <string>

#include "content/template_builders.h"
#include "engine/object.h"
#include "engine/templates.h"
#include "level/cube_info.h"
#include "level/prefab_objects.h"
#include "rules/board_rules.h"

namespace quarro {

namespace {

// Zode has one template for both play scenes; on the tutorial's board he is moved by its script, so
// he gets the tutorial behaviour there.
CharacterRole roleInScene(CharacterRole role, const GameObject& root) {
    if (role != CharacterRole::Board) return role;
    const auto* board = root.scene().findComponent<BoardRules>();
    return board && board->boardScene() == BoardScene::Tutorial ? CharacterRole::Tutorial : role;
}

} // namespace

void registerTemplates(Templates& templates) {
    const PrefabObjects prefabs;
    for (std::string_view code : pieceCodes) {
        const auto game = prefabs.pieceTemplatePath(code, BoardScene::Game);
        if (!game) continue; // the empty cell has no piece
        templates.add(std::string(*game),
                      [code = std::string(code)](GameObject& root) { buildPiece(root, code, PieceScene::Game); });
        // The tutorial scene has pieces of its own only where its catalogue names another template.
        const auto tutorial = prefabs.pieceTemplatePath(code, BoardScene::Tutorial);
        if (tutorial && *tutorial != *game)
            templates.add(std::string(*tutorial), [code = std::string(code)](GameObject& root) {
                buildPiece(root, code, PieceScene::Tutorial);
            });
    }

    struct Character {
        std::string_view path;
        std::string_view code;
        CharacterRole role;
    };
    const Character characters[] = {
        {prefabs.getPlayerZodeObject(), zodeCode, CharacterRole::Board},
        {prefabs.getPlayerVessaObject(), vessaCode, CharacterRole::Board},
        {prefabs.getPlayerVessaObjectTutorial(), vessaCode, CharacterRole::Tutorial},
        {prefabs.getPlayerZodeHintObject(), zodeCode, CharacterRole::HintGhost},
        {prefabs.getPlayerVessaHintObject(), vessaCode, CharacterRole::HintGhost},
        {prefabs.getPlayerVessaFallObject(), vessaCode, CharacterRole::FallGhost},
    };
    for (const Character& c : characters)
        templates.add(std::string(c.path), [code = std::string(c.code), role = c.role](GameObject& root) {
            buildCharacter(root, code, roleInScene(role, root));
        });
}

} // namespace quarro
