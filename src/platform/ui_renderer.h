// Draws the interface: images, sprites and texts in screen space, with panel alpha and scroll clipping.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui.h"
#include "platform/frame_cache.h"

namespace quarro {

class Engine;
class Resources;

class UiRenderer {
public:
    UiRenderer();
    // Frees its textures and buffers: run it while the GL context is still current.
    ~UiRenderer();
    // Needs a current GL context; loads the fonts from the resource store ("Fonts/...").
    bool init(const Resources& resources, std::string& error);
    // Draws the elements in order over whatever is in the framebuffer (width x height pixels).
    void draw(Engine& engine, const std::vector<UiElement>& elements, int width, int height);
    // draw() in two steps. prepare() lays the elements out as quads and returns one digest per
    // element: an element whose digest is unchanged draws the same pixels over the same background.
    // Unless `exact`, an element that has slid by less than half a pixel since it was last rendered
    // keeps the digest it was rendered with, so slow drifts are drawn at a lower rate. render() then
    // draws the prepared elements from `first` up to `last` into the bound framebuffer.
    const std::vector<uint64_t>& prepare(Engine& engine, const std::vector<UiElement>& elements, int width,
                                         int height, bool exact = false);
    // Per prepared element: the window pixels it may touch (with a margin that also holds where it was
    // drawn while it creeps), and whether its digest is the older one it was drawn with.
    const std::vector<PixelBox>& boxes() const;
    const std::vector<char>& crept() const;
    // With `limit`, only pixels inside it are drawn, and only the elements wholly inside it count as
    // drawn at their present place for the slow-drift rule.
    void render(size_t first, size_t last, const PixelBox* limit = nullptr);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quarro
