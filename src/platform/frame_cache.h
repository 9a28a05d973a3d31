// Reuses the still part of a frame: the 3D scene and the interface elements below the first one that moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quarro {

// The scene and the interface come as digests (equal digests draw equal pixels). When the scene and
// the first interface elements are the same as in the frame before, what the window shows of them is
// copied into a framebuffer of the window's size, the cache, and copied back from then on, with only
// the elements above them drawn anew; a frame whose every digest matches the one on screen is not drawn
// at all. Everything is drawn into the window itself and only copied to and fro, since a software
// rasteriser may round edges differently in a framebuffer of its own: so a cached frame has the same
// pixels, to the last bit, as one drawn whole. Needs a current GL context, and must go before it does.
class FrameCache {
public:
    // `reuse` false: every layer is drawn in every frame (for comparing against the reusing drawing).
    explicit FrameCache(bool reuse) : reuse_(reuse) {}
    ~FrameCache();
    FrameCache(const FrameCache&) = delete;
    FrameCache& operator=(const FrameCache&) = delete;

    using DrawScene = std::function<void()>;
    using DrawElements = std::function<void(size_t first, size_t last)>;
    // Leaves the frame in the window's framebuffer; false when nothing differs from the frame last
    // drawn there and nothing was drawn (unless `force`, for a window whose pixels were lost).
    bool draw(uint64_t scene, const std::vector<uint64_t>& elements, int width, int height, bool force,
              const DrawScene& drawScene, const DrawElements& drawElements);
    // How many interface elements the cache holds under the ones drawn each frame, for tests.
    size_t cachedElements() const { return cacheValid_ ? cached_.size() : 0; }

private:
    struct Target {
        unsigned framebuffer = 0, colour = 0;
        int width = 0, height = 0;
        bool make(int w, int h);
        void drop();
    };
    void composeFromCache(uint64_t scene, const std::vector<uint64_t>& elements, size_t still,
                          const DrawScene& drawScene, const DrawElements& drawElements);

    bool reuse_;
    Target cache_;
    // The frame last drawn to the window.
    bool shownValid_ = false;
    int shownWidth_ = 0, shownHeight_ = 0;
    uint64_t shownScene_ = 0;
    std::vector<uint64_t> shown_;
    // What the cache holds: the scene and the first elements, by digest.
    bool cacheValid_ = false;
    uint64_t cachedScene_ = 0;
    std::vector<uint64_t> cached_;
};

} // namespace quarro
