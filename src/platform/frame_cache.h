// Reuses the still part of a frame: the 3D scene and the interface elements below the first one that moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quarro {

// A rectangle of window pixels, GL's way up: x0, y0 the lower left corner (inclusive), x1, y1 the
// upper right (exclusive).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    // The smallest box holding both (an empty one adds nothing).
    PixelBox joined(const PixelBox& o) const;
    PixelBox clippedTo(const PixelBox& o) const;
    bool overlaps(const PixelBox& o) const;
    bool holds(const PixelBox& o) const;
    bool operator==(const PixelBox&) const = default;
};

// What the interface brings along with each element's digest: the box of the pixels it covers, and
// whether its digest is the one it was last drawn with although it has crept since (slow motion drawn
// at a lower rate).
// With them, the part of the window in which the scene differs from its frame last drawn (see
// SceneRenderer::changedPart), when that is known.
struct FrameBoxes {
    const std::vector<PixelBox>* boxes = nullptr;
    const std::vector<char>* crept = nullptr;
    bool sceneKnown = false;
    PixelBox scene;
};

// The scene and the interface come as digests (equal digests draw equal pixels). When the scene and
// the first interface elements are the same as in the frame before (where the window keeps its
// pixels: when the elements have kept their digests for a tenth of a second, kSettled frames), what the
// window shows of them is copied into a texture of the window's size, the cache, and drawn back from
// then on, texel for pixel, with only the elements above them drawn anew; a frame whose every digest matches the one on screen is not drawn
// at all. Everything is drawn into the window itself and only copied to and fro, since a software
// rasteriser may round edges differently in a framebuffer of its own: so a cached frame has the same
// pixels, to the last bit, as one drawn whole. Needs a current GL context, and must go before it does.
//
// Where the window's back buffer keeps what was drawn into it from frame to frame (it is shown by
// copying a part of it, not by swapping), only the part of the frame that changed is drawn: the boxes
// of the elements and scene things that moved, where they are and where they were; the scene and
// every element are drawn cut to each part, which the window then shows (damage()). Drawing is a
// function of the state alone, and a software rasteriser's pixels do not depend on the cut, so the
// kept buffer holds the pixels of a frame drawn whole.
class FrameCache {
public:
    // `reuse` false: every layer is drawn in every frame (for comparing against the reusing drawing).
    explicit FrameCache(bool reuse) : reuse_(reuse) {}
    ~FrameCache();
    FrameCache(const FrameCache&) = delete;
    FrameCache& operator=(const FrameCache&) = delete;

    // The window's back buffer holds the last frame drawn into it when the next one starts.
    void keepBuffer(bool kept) { kept_ = kept; }
    bool keepsBuffer() const { return kept_; }

    using DrawScene = std::function<void()>;
    // Draws elements `first` up to `last`; with `limit`, only the pixels inside it, and only elements
    // lying wholly inside it count as drawn at their present state.
    using DrawElements = std::function<void(size_t first, size_t last, const PixelBox* limit)>;
    using ElementBoxes = FrameBoxes;
    // Leaves the frame in the window's framebuffer; false when nothing differs from the frame last
    // drawn there and nothing was drawn (unless `force`, for a window whose pixels were lost).
    bool draw(uint64_t scene, const std::vector<uint64_t>& elements, int width, int height, bool force,
              const DrawScene& drawScene, const DrawElements& drawElements, ElementBoxes boxes = {});
    // The parts of the window the last draw() changed (all of it unless the buffer is kept; none
    // when nothing was drawn).
    const std::vector<PixelBox>& damage() const { return damage_; }
    // How many interface elements the cache holds under the ones drawn each frame, for tests.
    size_t cachedElements() const { return cacheValid_ ? cached_.size() : 0; }

private:
    // A texture of the window's size holding its still pixels.
    struct Target {
        unsigned texture = 0;
        int width = 0, height = 0;
        bool make(int w, int h);
        void drop();
    };
    // The copying program is made and the cache sized for the window; false when there can be no cache.
    bool ready(int width, int height);
    // Puts the cache's pixels inside `part` back into the window.
    void showPart(const PixelBox& part);
    void composeFromCache(uint64_t scene, const std::vector<uint64_t>& elements, size_t still,
                          const DrawScene& drawScene, const DrawElements& drawElements);
    // The parts of a kept buffer's frame that changed, apart from each other, or none when it is
    // worth drawing the frame whole. Elements from `first` on are compared, and the scene's part is
    // taken in when `withScene`.
    std::vector<PixelBox> changedParts(const std::vector<uint64_t>& elements, const ElementBoxes& boxes, size_t first,
                                       bool withScene) const;

    bool reuse_;
    bool kept_ = false;
    Target cache_;
    unsigned program_ = 0, vao_ = 0;
    bool programFailed_ = false;
    std::vector<PixelBox> damage_;
    // The frame last drawn to the window.
    bool shownValid_ = false;
    int shownWidth_ = 0, shownHeight_ = 0;
    uint64_t shownScene_ = 0;
    std::vector<uint64_t> shown_;
    std::vector<PixelBox> shownBoxes_;
    // What the cache holds: the scene and the first elements, by digest.
    bool cacheValid_ = false;
    uint64_t cachedScene_ = 0;
    std::vector<uint64_t> cached_;
    // Frames in a row each element, and the scene, has kept its digest, up to kSettled.
    static constexpr int kSettled = 6;
    std::vector<int> stillFor_;
    int sceneStillFor_ = 0;
};

} // namespace quarro
