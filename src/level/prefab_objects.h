// The template catalogue's addresses: which resource path each piece and character template lives at.
#pragma once

#include <optional>
#include <string_view>

namespace quarro {

// Which board builder asks: the tutorial scene has its own plain, finish and Vessa templates.
enum class BoardScene { Game, Tutorial };

// One getter per template, each giving the template's resource path; the scene's template
// catalogue instantiates from that path (a path it does not know yields nothing there).
// Holds no state.
class PrefabObjects {
  public:
    std::string_view getOriginalObject() const { return "Prefabs/o"; }
    std::string_view getFinishObject() const { return "Prefabs/f"; }
    std::string_view getDoubleObject() const { return "Prefabs/d"; }
    std::string_view getBridgeObject() const { return "Prefabs/b"; }
    std::string_view getBridgeCreatedObject() const { return "Prefabs/bc"; }
    std::string_view getLockObject() const { return "Prefabs/l"; }
    std::string_view getNewSectionObject() const { return "Prefabs/n"; }
    std::string_view getTransferObject() const { return "Prefabs/t"; }
    std::string_view getTransferDestionationObject() const { return "Prefabs/td"; }
    std::string_view getRemoveBoxObject() const { return "Prefabs/rm"; }
    std::string_view getTimerObject() const { return "Prefabs/tm"; }
    std::string_view getRepeatAObject() const { return "Prefabs/ra"; }
    std::string_view getRepeatBObject() const { return "Prefabs/rb"; }
    std::string_view getMoveTriggerObject() const { return "Prefabs/mt"; }
    std::string_view getIceObject() const { return "Prefabs/i"; }
    std::string_view getSlideObject() const { return "Prefabs/s"; }
    std::string_view getMirrorObject() const { return "Prefabs/mr"; }
    std::string_view getMirrorEndObject() const { return "Prefabs/me"; }

    std::string_view getOriginalObjectTutorial() const { return "Prefabs/o_tutorial"; }
    std::string_view getFinishObjectTutorial() const { return "Prefabs/f_tutorial"; }

    std::string_view getPlayerZodeObject() const { return "Prefabs/k"; }
    std::string_view getPlayerVessaObject() const { return "Prefabs/m"; }
    std::string_view getPlayerVessaObjectTutorial() const { return "Prefabs/m_tutorial"; }
    std::string_view getPlayerZodeHintObject() const { return "Prefabs/k_hint"; }
    std::string_view getPlayerVessaHintObject() const { return "Prefabs/m_hint"; }
    std::string_view getPlayerVessaFallObject() const { return "Prefabs/m_fall"; }

    // The template of a cell code; nothing for "e" and for codes that are not piece codes.
    std::optional<std::string_view> pieceTemplatePath(std::string_view code,
                                                      BoardScene scene = BoardScene::Game) const;
    // The board template of a character code ("k", "m"); nothing for any other code.
    std::optional<std::string_view> characterTemplatePath(std::string_view code,
                                                          BoardScene scene = BoardScene::Game) const;
    // The hint ghost of a character code.
    std::optional<std::string_view> characterHintTemplatePath(std::string_view code) const;
};

} // namespace quarro
