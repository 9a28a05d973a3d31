// Code-to-template lookups of the template catalogue.
#include "level/prefab_objects.h"

#include "level/cube_info.h"

namespace quarro {

// Turns cell codes and character codes into the resource paths that the getters in the header
// supply. Pieces go through a table with one getter for each scene, while characters and their
// hint ghosts are compared directly against the two character codes. The lookups change nothing
// and depend only on their arguments, so they can be called in any order. A code without a
// template gives an empty optional, which callers must check before using the path.
std::optional<std::string_view> PrefabObjects::pieceTemplatePath(std::string_view code,
                                                                 BoardScene scene) const {
    using Getter = std::string_view (PrefabObjects::*)() const;
    // Holds member function pointers rather than paths, so each path is written only in its
    // getter.
    struct Entry {
        std::string_view code;
        Getter game;
        Getter tutorial;
    };
    // Only "o" and "f" have a separate tutorial getter. The other rows name the same getter twice,
    // so the lookup needs no fallback; a new row must fill both columns, as a null pointer would
    // be called.
    static constexpr Entry table[] = {
        {"o", &PrefabObjects::getOriginalObject, &PrefabObjects::getOriginalObjectTutorial},
        {"f", &PrefabObjects::getFinishObject, &PrefabObjects::getFinishObjectTutorial},
        {"d", &PrefabObjects::getDoubleObject, &PrefabObjects::getDoubleObject},
        {"b", &PrefabObjects::getBridgeObject, &PrefabObjects::getBridgeObject},
        {"bc", &PrefabObjects::getBridgeCreatedObject, &PrefabObjects::getBridgeCreatedObject},
        {"l", &PrefabObjects::getLockObject, &PrefabObjects::getLockObject},
        {"n", &PrefabObjects::getNewSectionObject, &PrefabObjects::getNewSectionObject},
        {"t", &PrefabObjects::getTransferObject, &PrefabObjects::getTransferObject},
        {"td", &PrefabObjects::getTransferDestionationObject, &PrefabObjects::getTransferDestionationObject},
        {"rm", &PrefabObjects::getRemoveBoxObject, &PrefabObjects::getRemoveBoxObject},
        {"tm", &PrefabObjects::getTimerObject, &PrefabObjects::getTimerObject},
        {"ra", &PrefabObjects::getRepeatAObject, &PrefabObjects::getRepeatAObject},
        {"rb", &PrefabObjects::getRepeatBObject, &PrefabObjects::getRepeatBObject},
        {"mt", &PrefabObjects::getMoveTriggerObject, &PrefabObjects::getMoveTriggerObject},
        {"i", &PrefabObjects::getIceObject, &PrefabObjects::getIceObject},
        {"s", &PrefabObjects::getSlideObject, &PrefabObjects::getSlideObject},
        {"mr", &PrefabObjects::getMirrorObject, &PrefabObjects::getMirrorObject},
        {"me", &PrefabObjects::getMirrorEndObject, &PrefabObjects::getMirrorEndObject},
    };
    // Codes are compared whole, so "b" does not match "bc", nor "t" match "td", and row order does
    // not matter. For "f" in the tutorial scene the third column is called and gives
    // "Prefabs/f_tutorial".
    for (const auto& e : table)
        if (e.code == code) return (this->*(scene == BoardScene::Tutorial ? e.tutorial : e.game))();
    return std::nullopt;
}

std::optional<std::string_view> PrefabObjects::characterTemplatePath(std::string_view code,
                                                                     BoardScene scene) const {
    if (code == zodeCode) return getPlayerZodeObject();
    // Only this character's template depends on the scene; the branch above ignores it.
    if (code == vessaCode)
        return scene == BoardScene::Tutorial ? getPlayerVessaObjectTutorial() : getPlayerVessaObject();
    return std::nullopt;
}

// Takes no scene, because each character has one hint template for both.
std::optional<std::string_view> PrefabObjects::characterHintTemplatePath(std::string_view code) const {
    if (code == zodeCode) return getPlayerZodeHintObject();
    if (code == vessaCode) return getPlayerVessaHintObject();
    return std::nullopt;
}

} // namespace quarro
