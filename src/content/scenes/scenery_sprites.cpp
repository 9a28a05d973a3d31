// Each picture is a signed distance (pixels, negative inside) turned into coverage with a one-pixel ramp.
#include "content/scenes/scenery_sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace quarro::sprites {

namespace {

// `shade` gives the colour at pixel centre (x, y), measured from the picture's centre, y upward.
SpriteHandle paint(const std::string& name, int width, int height,
                   const std::function<Color(float x, float y)>& shade) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->width = width;
    s->height = height;
    // Four bytes per pixel, red, green, blue and alpha, with the top row first.
    s->rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            // Samples the pixel's middle: a width of 4 gives x = -1.5, -0.5, 0.5 and 1.5. Rows
            // count downward but y points up, so row 0 has the largest y.
            const float x = static_cast<float>(col) + 0.5f - static_cast<float>(width) / 2;
            const float y = static_cast<float>(height) / 2 - (static_cast<float>(row) + 0.5f);
            const Color c = shade(x, y);
            uint8_t* p = &s->rgba[(static_cast<size_t>(row) * static_cast<size_t>(width) + col) * 4];
            // The clamp must come before the cast, since a shade may pass 1, as the tree's lit
            // leaves can; unclamped, the byte would wrap round.
            p[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
            p[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
            p[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
            p[3] = static_cast<uint8_t>(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255));
        }
    return s;
}

// Full at d = -0.5, half on the outline and nothing from d = 0.5 outward.
float coverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }
float circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
// `hw` and `hh` are half sizes that already include the rounded corners, so `radius` should not
// exceed the smaller one. With hw 10, hh 5 and radius 2, the point (12, 0) gives qx = 4 and qy =
// -3, so 4 + 0 - 2 = 2 outside; the centre gives 0 - 3 - 2 = -5.
float box(float x, float y, float cx, float cy, float hw, float hh, float radius) {
    const float qx = std::abs(x - cx) - hw + radius, qy = std::abs(y - cy) - hh + radius;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}
// Distance to the line from a to b, without a sign; callers subtract half a thickness to make a
// stroke. `h` is the nearest point's place along the line, clamped so that the ends come out
// round. The two ends must differ, or the division is 0 / 0.
float segment(float x, float y, float ax, float ay, float bx, float by) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - dx * h, py - dy * h);
}
Color white(float a) { return {1, 1, 1, a}; }
// Lays `top` over `below` with colours not multiplied by alpha, hence the division by the joint
// alpha. Two alphas of 0.5 give 0.75, of which the top colour makes up 0.5 / 0.75, two thirds. The
// early return keeps a fully clear pixel from dividing by zero.
Color composite(Color top, Color below) {
    const float a = top.a + below.a * (1 - top.a);
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](float t, float b) { return (t * top.a + b * below.a * (1 - top.a)) / a; };
    return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), a};
}

} // namespace

SpriteHandle disc(int size) {
    // One pixel is left free all round, so the soft edge is not cut off: size 64 gives radius 31,
    // fading out at 31.5 of 32.
    const float r = static_cast<float>(size) / 2 - 1;
    return paint("disc", size, size, [r](float x, float y) { return white(coverage(circle(x, y, 0, 0, r))); });
}

SpriteHandle ring(int size, float thickness) {
    // `r` is the middle of the band: size 64 and thickness 8 give 27, so the band runs from 23 to
    // 31.
    const float r = static_cast<float>(size) / 2 - thickness / 2 - 1;
    return paint("ring", size, size, [=](float x, float y) {
        return white(coverage(std::abs(std::hypot(x, y) - r) - thickness / 2));
    });
}

SpriteHandle halfEllipse(int width, int height) {
    const float a = static_cast<float>(width) / 2 - 1, b = static_cast<float>(height) - 2;
    const float top = static_cast<float>(height) / 2 - 1;
    return paint("halfEllipse", width, height, [=](float x, float y) {
        // The ellipse's centre is the picture's top edge; its distance is scaled to about pixels.
        const float yy = y - top;
        const float d = (std::hypot(x / a, yy / b) - 1) * std::min(a, b);
        // The larger of two distances keeps only what is inside both shapes, here the ellipse and
        // the half below its centre line.
        return white(coverage(std::max(d, yy)));
    });
}

SpriteHandle figure(int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    return paint("figure", width, height, [=](float x, float y) {
        const float head = circle(x, y, 0, h * 0.26f, w * 0.24f);
        // A bell: wider at the bottom, round at the shoulders.
        const float widen = 0.22f + 0.2f * std::clamp((h * 0.05f - y) / (h * 0.45f), 0.0f, 1.0f);
        const float body = box(x, y, 0, -h * 0.22f, w * widen, h * 0.26f, w * 0.14f);
        const float eyes = std::min(circle(x, y, -w * 0.09f, h * 0.28f, w * 0.045f),
                                    circle(x, y, w * 0.09f, h * 0.28f, w * 0.045f));
        // `min` joins head and body; `max` with the negated eyes cuts these out as clear holes.
        return white(coverage(std::max(std::min(head, body), -eyes)));
    });
}

SpriteHandle moon(int size, int phase) {
    const float r = static_cast<float>(size) / 2 - 2;
    // The shadow disc moves in from the left: none, half of the moon, most of it.
    const float shift = phase == 0 ? 4 * r : phase == 1 ? r * 0.95f : r * 0.55f;
    return paint("moon" + std::to_string(phase), size, size, [=](float x, float y) {
        const float d = std::max(circle(x, y, 0, 0, r), -circle(x, y, -shift, r * 0.12f, r));
        const float crater = std::min(circle(x, y, r * 0.35f, r * 0.2f, r * 0.16f),
                                      circle(x, y, r * 0.15f, -r * 0.4f, r * 0.1f));
        Color c{1.0f, 0.98f, 0.9f, coverage(d)};
        // Only the colour changes; the alpha stays, so a crater can't show in the shadow or
        // outside the moon.
        if (crater < 0) c = {0.9f, 0.88f, 0.82f, c.a};
        return c;
    });
}

SpriteHandle sleeper(int size, float waking) {
    const float w = static_cast<float>(size);
    const float rise = std::clamp(waking, 0.0f, 1.0f);
    // Stays 0 until `waking` passes 0.5 and reaches 1 with it: 0.75 gives 0.5. The head, driven by
    // `rise`, moves from the start.
    const float eyes = std::clamp((waking - 0.5f) * 2, 0.0f, 1.0f);
    const Color blanket = Color::rgb(0x8EC5F0), skin = Color::rgb(0xF6D2B0), hair = Color::rgb(0xE9A23B);
    return paint("sleeper", size, size, [=](float x, float y) {
        const float headY = -w * 0.05f + w * 0.18f * rise;
        const float head = circle(x, y, -w * 0.12f, headY, w * 0.17f);
        // The second term cuts the circle off below headY + 0.03w, leaving the face free.
        const float cap = std::max(circle(x, y, -w * 0.12f, headY + w * 0.04f, w * 0.18f), headY + w * 0.03f - y);
        const float cover = box(x, y, w * 0.05f, -w * 0.3f, w * 0.42f, w * 0.16f, w * 0.12f);
        // The arm comes up out of the blanket in the second half of the wake-up.
        const float armTop = -w * 0.2f + w * 0.42f * eyes;
        // While the eyes are shut the distance is made huge, so the arm gets no coverage.
        const float arm = eyes > 0 ? segment(x, y, w * 0.18f, -w * 0.22f, w * 0.26f, armTop) - w * 0.05f : 1e9f;
        const float eyeR = w * (0.012f + 0.02f * eyes);
        // Shut eyes are 0.012w by 0.006w in half size, a thin line; open ones are 0.032w both ways
        // and nearly round.
        const float eyeH = w * (0.006f + 0.026f * eyes);
        const float eye = std::min(box(x, y, -w * 0.18f, headY - w * 0.02f, eyeR, eyeH, eyeH * 0.9f),
                                   box(x, y, -w * 0.06f, headY - w * 0.02f, eyeR, eyeH, eyeH * 0.9f));
        Color c{0, 0, 0, 0};
        // Painted from back to front: skin, hair, eyes and last the blanket, which hides whatever
        // of the sleeper lies behind it.
        c = composite(Color{skin.r, skin.g, skin.b, coverage(std::min(head, arm))}, c);
        c = composite(Color{hair.r, hair.g, hair.b, coverage(cap)}, c);
        // Multiplying by the head's coverage keeps the eyes within the face.
        c = composite(Color{0.23f, 0.2f, 0.32f, coverage(eye) * coverage(head)}, c);
        c = composite(Color{blanket.r, blanket.g, blanket.b, coverage(cover)}, c);
        return c;
    });
}

SpriteHandle sun(int size) {
    const float r = static_cast<float>(size) * 0.28f, glow = static_cast<float>(size) / 2;
    return paint("sun", size, size, [=](float x, float y) {
        const float d = std::hypot(x, y);
        const Color core{1.0f, 0.86f, 0.45f, coverage(d - r)};
        // 1 up to the core's edge, 0 at the picture's border. With size 100 the core ends at 28
        // and the glow at 50, so d = 39 gives 0.5 and, squared, an alpha of 0.1125.
        const float halo = std::clamp(1 - (d - r) / (glow - r), 0.0f, 1.0f);
        return composite(core, Color{1.0f, 0.8f, 0.45f, 0.45f * halo * halo});
    });
}

SpriteHandle tree(int width, int height, Color canopy, Color trunk) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    return paint("tree", width, height, [=](float x, float y) {
        const float stem = box(x, y, 0, -h * 0.32f, w * 0.07f, h * 0.18f, w * 0.03f);
        // Four overlapping circles joined into one outline by taking the smallest distance.
        const float crown = std::min({circle(x, y, 0, h * 0.12f, w * 0.36f), circle(x, y, -w * 0.2f, -h * 0.06f, w * 0.26f),
                                      circle(x, y, w * 0.2f, -h * 0.04f, w * 0.27f), circle(x, y, 0, h * 0.3f, w * 0.24f)});
        // A lighter cap on the upper left of the crown, as the sun lights it.
        const float light = circle(x, y, -w * 0.1f, h * 0.22f, w * 0.2f);
        Color leaves = canopy;
        // Channels may go past 1 here; paint clamps them.
        if (light < 0) leaves = {canopy.r * 1.1f + 0.04f, canopy.g * 1.08f + 0.04f, canopy.b * 1.05f + 0.03f, 1};
        return composite(Color{leaves.r, leaves.g, leaves.b, coverage(crown)}, Color{trunk.r, trunk.g, trunk.b, coverage(stem)});
    });
}

SpriteHandle rainbow(int width, int height) {
    const Color bands[] = {Color::rgb(0xF28B82), Color::rgb(0xF7B267), Color::rgb(0xF7E07A),
                           Color::rgb(0x9BD8A4), Color::rgb(0x8EC5F0), Color::rgb(0xB49CE6)};
    const float outer = static_cast<float>(width) / 2 - 2;
    const float band = outer * 0.06f;
    // The arcs are centred on the middle of the bottom edge and sized by the width alone, so a
    // height below `outer` cuts off the top.
    const float base = -static_cast<float>(height) / 2;
    return paint("rainbow", width, height, [=](float x, float y) {
        // Counts inward from the outer rim, so the first colour is outermost. With `outer` at 100
        // a band is 6 wide and the whole bow 36.
        const float d = outer - std::hypot(x, y - base);
        if (d < 0 || d > band * 6) return Color{0, 0, 0, 0};
        // At the inner rim d / band reaches 6, one past the last colour; `min` holds it at 5.
        const int i = std::min(5, static_cast<int>(d / band));
        // Soft at the outer and inner edges and toward the ends of the arc.
        const float edge = std::min({coverage(-d), coverage(d - band * 6), std::clamp((y - base) / (outer * 0.4f), 0.0f, 1.0f)});
        Color c = bands[i];
        c.a = 0.75f * edge;
        return c;
    });
}

SpriteHandle bolt(int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Corners of the zigzag as fractions of width and height from the centre; four points make
    // three strokes.
    const float pts[][2] = {{0.1f, 0.5f}, {-0.12f, 0.15f}, {0.08f, 0.1f}, {-0.14f, -0.5f}};
    return paint("bolt", width, height, [=](float x, float y) {
        float d = 1e9f;
        for (int i = 0; i < 3; ++i)
            d = std::min(d, segment(x, y, pts[i][0] * w, pts[i][1] * h, pts[i + 1][0] * w, pts[i + 1][1] * h));
        // For a width of 50 the bright core ends 1.75 from the line and the glow, half as strong
        // at most, fades out at 10.
        const Color core{1, 1, 0.92f, coverage(d - w * 0.035f)};
        return composite(core, Color{1, 0.95f, 0.7f, 0.5f * std::clamp(1 - d / (w * 0.2f), 0.0f, 1.0f)});
    });
}

SpriteHandle stillPicture(int width, int height) {
    const float h = static_cast<float>(height), r = h * 0.2f;
    return paint("introStill", width, height, [=](float x, float y) {
        // 0 at the bottom and 1 at the top, so red falls from 0.96 to 0.76 going up.
        const float t = (y + h / 2) / h;
        const Color sky{0.96f - 0.2f * t, 0.9f - 0.05f * t, 0.95f, 1};
        const float circleD = circle(x, y, 0, 0, r);
        // A play sign: a triangle, as three half-planes.
        const float tri = std::max({-x - r * 0.3f, x * 0.5f + std::abs(y) * 0.866f - r * 0.35f});
        Color c = composite(Color{0.5f, 0.45f, 0.72f, 0.85f * coverage(circleD)}, sky);
        return composite(Color{1, 0.98f, 0.93f, coverage(tri)}, c);
    });
}

} // namespace quarro::sprites
