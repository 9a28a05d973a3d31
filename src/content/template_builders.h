// The builders behind the piece and character templates, one per family of looks.
#pragma once

#include <string_view>

namespace quarro {

class GameObject;

// The measures every piece template keeps: the origin sits at the centre of the top face, so a
// character standing at height 0.5 above the cell has its feet on the piece.
struct PieceSize {
    static constexpr float width = 0.94f;  // along x and z; the cell pitch is 1
    static constexpr float height = 0.35f; // the body spans y = -0.35 … 0
    static constexpr float bevel = 0.06f;
    static constexpr float symbolLift = 0.004f;      // symbols float this far above the top face
    static constexpr float symbolThickness = 0.012f;
};

// Characters stand with their origin this far above the top face of their piece.
inline constexpr float kStandingHeight = 0.5f;

enum class PieceScene { Game, Tutorial };
// A piece of cell code `code` ("o", "f", … "me") with its behaviour, effects and sound.
void buildPiece(GameObject& root, std::string_view code, PieceScene scene);

enum class CharacterRole { Board, Tutorial, HintGhost, FallGhost };
// Zode ("k") or Vessa ("m") as a board character, the tutorial's character, or a translucent ghost.
void buildCharacter(GameObject& root, std::string_view code, CharacterRole role);

} // namespace quarro
