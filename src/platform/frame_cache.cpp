// The frame cache: framebuffers of the window's size for composing the frame and holding its still layers.
#include "platform/frame_cache.h"

#include <algorithm>

#include "platform/gl_util.h"

namespace quarro {

namespace {

void copy(unsigned from, unsigned to, int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void copyPart(unsigned from, unsigned to, const PixelBox& part) {
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(part.x0, part.y0, part.x1, part.y1, part.x0, part.y0, part.x1, part.y1, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Past this share of the window a part costs about as much as the whole frame.
constexpr long long kWorthwhileParts = 2;

} // namespace

PixelBox PixelBox::joined(const PixelBox& o) const {
    if (o.empty()) return *this;
    if (empty()) return o;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

PixelBox PixelBox::clippedTo(const PixelBox& o) const {
    PixelBox b{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    return b.empty() ? PixelBox{} : b;
}

bool PixelBox::overlaps(const PixelBox& o) const { return !clippedTo(o).empty(); }

bool PixelBox::holds(const PixelBox& o) const {
    return o.empty() || (x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1);
}

FrameCache::~FrameCache() { cache_.drop(); }

void FrameCache::Target::drop() {
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (colour) glDeleteRenderbuffers(1, &colour);
    framebuffer = colour = 0;
    width = height = 0;
}

bool FrameCache::Target::make(int w, int h) {
    if (framebuffer && w == width && h == height) return true;
    drop();
    // Only copies of the window's pixels go in and out: its colour format, and no depth.
    GLint alphaBits = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, alphaBits > 0 ? GL_RGBA8 : GL_RGB8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        drop();
        return false;
    }
    width = w;
    height = h;
    return true;
}

PixelBox FrameCache::changedPart(const std::vector<uint64_t>& elements, const ElementBoxes& with, size_t first,
                                 bool withScene) const {
    const std::vector<PixelBox>& boxes = *with.boxes;
    auto then = [&](size_t i) { return i < shownBoxes_.size() ? shownBoxes_[i] : PixelBox{}; };
    PixelBox part = withScene ? with.scene : PixelBox{};
    for (size_t i = first; i < std::max(elements.size(), shown_.size()); ++i) {
        const bool now = i < elements.size();
        if (now && i < shown_.size() && elements[i] == shown_[i]) continue;
        part = part.joined(now ? boxes[i] : PixelBox{}).joined(then(i));
    }
    // An element that crept since it was drawn is drawn afresh, wholly, where the part touches it:
    // cut in two, it would show its old and new places side by side.
    std::vector<char> taken(elements.size(), 0);
    for (bool grew = !part.empty(); grew;) {
        grew = false;
        for (size_t i = first; i < elements.size(); ++i) {
            if (taken[i] || !(*with.crept)[i]) continue;
            const PixelBox reach = boxes[i].joined(then(i));
            if (!reach.overlaps(part)) continue;
            taken[i] = 1;
            if (!part.holds(reach)) {
                part = part.joined(reach);
                grew = true;
            }
        }
    }
    part = part.clippedTo({0, 0, shownWidth_, shownHeight_});
    if (part.area() * kWorthwhileParts > static_cast<long long>(shownWidth_) * shownHeight_) return {};
    return part;
}

bool FrameCache::draw(uint64_t scene, const std::vector<uint64_t>& elements, int width, int height, bool force,
                      const DrawScene& drawScene, const DrawElements& drawElements, ElementBoxes with) {
    const bool sameSize = shownValid_ && width == shownWidth_ && height == shownHeight_;
    damage_ = {0, 0, width, height};
    if (reuse_ && !force && sameSize && scene == shownScene_ && elements == shown_) {
        damage_ = {};
        return false;
    }
    const bool haveBoxes = with.boxes && with.crept && with.boxes->size() == elements.size() &&
                           with.crept->size() == elements.size();

    // The kept buffer shows the last frame: only the part that changed is drawn again.
    if (kept_ && reuse_ && !force && sameSize && haveBoxes) {
        const bool cacheHolds = cacheValid_ && cachedScene_ == shownScene_ && cached_.size() <= elements.size() &&
                                std::equal(cached_.begin(), cached_.end(), elements.begin());
        PixelBox part;
        if (scene == shownScene_ && cacheHolds && cache_.make(width, height)) {
            // The scene and the lowest elements as shown come from the cache.
            part = changedPart(elements, with, cached_.size(), false);
            if (!part.empty()) {
                copyPart(cache_.framebuffer, 0, part);
                drawElements(cached_.size(), elements.size(), &part);
            }
        } else if (with.sceneKnown) {
            part = changedPart(elements, with, 0, true);
            if (!part.empty()) {
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                glEnable(GL_SCISSOR_TEST);
                glScissor(part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0);
                drawScene();
                // The cache takes the scene's new part, and stays whole.
                const bool keep = cacheHolds && cache_.make(width, height);
                const size_t under = keep ? cached_.size() : 0;
                drawElements(0, under, &part);
                if (keep) {
                    copyPart(0, cache_.framebuffer, part);
                    cachedScene_ = scene;
                } else {
                    cacheValid_ = false;
                }
                drawElements(under, elements.size(), &part);
                glDisable(GL_SCISSOR_TEST);
            }
        }
        if (!part.empty()) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            shownScene_ = scene;
            shown_ = elements;
            shownBoxes_ = *with.boxes;
            damage_ = part;
            return true;
        }
    }

    // What has stood still since the frame before: only that is worth keeping.
    size_t still = 0;
    const bool sceneStill = reuse_ && sameSize && scene == shownScene_;
    if (sceneStill)
        while (still < elements.size() && still < shown_.size() && elements[still] == shown_[still]) ++still;
    shownValid_ = true;
    shownWidth_ = width;
    shownHeight_ = height;
    shownScene_ = scene;
    shown_ = elements;
    if (haveBoxes) shownBoxes_ = *with.boxes;
    else shownBoxes_.assign(elements.size(), PixelBox{0, 0, width, height});

    if (sceneStill && cache_.make(width, height)) {
        composeFromCache(scene, elements, still, drawScene, drawElements);
    } else {
        // A moving scene is drawn whole; keeping it would cost a copy and save nothing.
        cacheValid_ = false;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        drawScene();
        drawElements(0, elements.size(), nullptr);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void FrameCache::composeFromCache(uint64_t scene, const std::vector<uint64_t>& elements, size_t still,
                                  const DrawScene& drawScene, const DrawElements& drawElements) {
    const bool holds = cacheValid_ && cachedScene_ == scene && cached_.size() <= elements.size() &&
                       std::equal(cached_.begin(), cached_.end(), elements.begin());
    if (holds) {
        copy(cache_.framebuffer, 0, cache_.width, cache_.height);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        drawScene();
        cached_.clear();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!holds || still > cached_.size()) {
        // What has come to rest goes into the cache, as the window shows it.
        drawElements(cached_.size(), still, nullptr);
        copy(0, cache_.framebuffer, cache_.width, cache_.height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        cachedScene_ = scene;
        cached_.assign(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(still));
        cacheValid_ = true;
    }
    drawElements(cached_.size(), elements.size(), nullptr);
}

} // namespace quarro
