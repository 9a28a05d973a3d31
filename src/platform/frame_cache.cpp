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

// Past this share of the window the parts cost about as much as the whole frame.
constexpr long long kWorthwhileParts = 2;
// Each part draws the frame's things again, cut to it: a few are worth it.
constexpr size_t kMostParts = 4;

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

std::vector<PixelBox> FrameCache::changedParts(const std::vector<uint64_t>& elements, const ElementBoxes& with,
                                               size_t first, bool withScene) const {
    const std::vector<PixelBox>& boxes = *with.boxes;
    const PixelBox window{0, 0, shownWidth_, shownHeight_};
    auto then = [&](size_t i) { return i < shownBoxes_.size() ? shownBoxes_[i] : PixelBox{}; };
    std::vector<PixelBox> parts;
    auto add = [&](const PixelBox& b) {
        const PixelBox in = b.clippedTo(window);
        if (!in.empty()) parts.push_back(in);
    };
    if (withScene) add(with.scene);
    for (size_t i = first; i < std::max(elements.size(), shown_.size()); ++i) {
        const bool now = i < elements.size();
        if (now && i < shown_.size() && elements[i] == shown_[i]) continue;
        add((now ? boxes[i] : PixelBox{}).joined(then(i)));
    }
    // An element that crept since it was drawn is drawn afresh, wholly, where a part touches it:
    // cut in two, it would show its old and new places side by side.
    std::vector<char> taken(elements.size(), 0);
    for (bool grew = !parts.empty(); grew;) {
        grew = false;
        for (size_t i = first; i < elements.size(); ++i) {
            if (taken[i] || !(*with.crept)[i]) continue;
            const PixelBox reach = boxes[i].joined(then(i));
            if (std::none_of(parts.begin(), parts.end(), [&](const PixelBox& p) { return p.overlaps(reach); })) continue;
            taken[i] = 1;
            add(reach);
            grew = true;
        }
    }
    // Parts that touch become one, so that every moved thing lies wholly in one part; then the two
    // whose joining costs the fewest pixels are joined until few enough are left.
    auto joinTouching = [&] {
        for (bool joined = true; joined;) {
            joined = false;
            for (size_t i = 0; i < parts.size() && !joined; ++i)
                for (size_t j = i + 1; j < parts.size(); ++j)
                    if (parts[i].overlaps(parts[j])) {
                        parts[i] = parts[i].joined(parts[j]);
                        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(j));
                        joined = true;
                        break;
                    }
        }
    };
    joinTouching();
    while (parts.size() > kMostParts) {
        size_t bi = 0, bj = 1;
        long long best = -1;
        for (size_t i = 0; i < parts.size(); ++i)
            for (size_t j = i + 1; j < parts.size(); ++j) {
                const long long cost = parts[i].joined(parts[j]).area() - parts[i].area() - parts[j].area();
                if (best < 0 || cost < best) {
                    best = cost;
                    bi = i;
                    bj = j;
                }
            }
        parts[bi] = parts[bi].joined(parts[bj]);
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(bj));
        joinTouching();
    }
    long long area = 0;
    for (const PixelBox& p : parts) area += p.area();
    if (area * kWorthwhileParts > window.area()) return {};
    return parts;
}

bool FrameCache::draw(uint64_t scene, const std::vector<uint64_t>& elements, int width, int height, bool force,
                      const DrawScene& drawScene, const DrawElements& drawElements, ElementBoxes with) {
    const bool sameSize = shownValid_ && width == shownWidth_ && height == shownHeight_;
    damage_.assign(1, PixelBox{0, 0, width, height});
    if (reuse_ && !force && sameSize && scene == shownScene_ && elements == shown_) {
        damage_.clear();
        return false;
    }
    const bool haveBoxes = with.boxes && with.crept && with.boxes->size() == elements.size() &&
                           with.crept->size() == elements.size();

    // The kept buffer shows the last frame: only the parts that changed are drawn again.
    if (kept_ && reuse_ && !force && sameSize && haveBoxes) {
        const bool cacheHolds = cacheValid_ && cachedScene_ == shownScene_ && cached_.size() <= elements.size() &&
                                std::equal(cached_.begin(), cached_.end(), elements.begin());
        std::vector<PixelBox> parts;
        if (scene == shownScene_ && cacheHolds && cache_.make(width, height)) {
            // The scene and the lowest elements as shown come from the cache.
            parts = changedParts(elements, with, cached_.size(), false);
            for (const PixelBox& part : parts) {
                copyPart(cache_.framebuffer, 0, part);
                drawElements(cached_.size(), elements.size(), &part);
            }
        } else if (with.sceneKnown) {
            parts = changedParts(elements, with, 0, true);
            // The cache takes the scene's new parts, and stays whole.
            const bool keep = !parts.empty() && cacheHolds && cache_.make(width, height);
            const size_t under = keep ? cached_.size() : 0;
            for (const PixelBox& part : parts) {
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                glEnable(GL_SCISSOR_TEST);
                glScissor(part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0);
                drawScene();
                drawElements(0, under, &part);
                if (keep) copyPart(0, cache_.framebuffer, part);
                drawElements(under, elements.size(), &part);
                glDisable(GL_SCISSOR_TEST);
            }
            if (keep) cachedScene_ = scene;
            else if (!parts.empty()) cacheValid_ = false;
        }
        if (!parts.empty()) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            shownScene_ = scene;
            shown_ = elements;
            shownBoxes_ = *with.boxes;
            damage_ = std::move(parts);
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
