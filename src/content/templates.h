// The object templates of the game: every piece and character under "Prefabs/", built in code.
#pragma once

namespace quarro {

class Templates;

// Registers every piece template, the tutorial's plain and finish pieces, both characters, the
// tutorial's Vessa, the hint ghosts and the first-fall ghost.
void registerTemplates(Templates& templates);

} // namespace quarro
