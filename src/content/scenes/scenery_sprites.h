// Pictures of the level selection's scenery and the intro overlay, drawn in code with soft edges.
#pragma once

#include "engine/render.h"

namespace quarro::sprites {

// White shapes, to be coloured by the image that shows them.
SpriteHandle disc(int size);
SpriteHandle ring(int size, float thickness);
// The lower half of an ellipse.
SpriteHandle halfEllipse(int width, int height);
// Vessa's outline: a round head over a bell-shaped body.
SpriteHandle figure(int width, int height);
// The moon: 0 full, 1 half, 2 crescent.
SpriteHandle moon(int size, int phase);
// Zode asleep under his blanket (`waking` 0) up to sitting with open eyes and a raised arm (1).
SpriteHandle sleeper(int size, float waking);
// Coloured pictures.
SpriteHandle sun(int size);
SpriteHandle tree(int width, int height, Color canopy, Color trunk);
SpriteHandle rainbow(int width, int height);
SpriteHandle bolt(int width, int height);
// The intro overlay's still picture: a soft sky with a play sign.
SpriteHandle stillPicture(int width, int height);

} // namespace quarro::sprites
