// Builder of the game scene's in-game menu: its pages, switches and questions over both panels.
#pragma once

namespace quarro {

class GameObject;
class GameScript;
class Scene;
class SettingsStore;

// Builds "Menu" under `canvas`, above the level selection and the game panel, and wires it to the
// scene's controller and to the menu buttons of both panels. Call once, after both panels exist.
void buildGameMenu(Scene& scene, GameObject& canvas, GameScript& script, SettingsStore* settings);

} // namespace quarro
