// The frame cache: a texture of the window's size holding its still layers, copied back by drawing.
#include "platform/frame_cache.h"

#include <algorithm>
#include <string>

#include "platform/gl_util.h"

namespace quarro {
namespace {

// The cache is shown again by drawing it: a blit would have a software rasteriser finish the frame
// so far, twice, for every part. The shader copies texel for pixel, so the window gets the same bits.
const char* kCopyVertex = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* kCopyFragment = R"(
uniform sampler2D cache;
out vec4 colour;
void main() { colour = texelFetch(cache, ivec2(gl_FragCoord.xy), 0); }
)";

// Window pixels into the cache, as they are.
void keepPart(unsigned cacheTexture, const PixelBox& part) {
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, cacheTexture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, part.x0, part.y0, part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0);
    glBindTexture(GL_TEXTURE_2D, 0);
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

FrameCache::~FrameCache() {
    cache_.drop();
    if (program_) glDeleteProgram(program_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void FrameCache::Target::drop() {
    if (texture) glDeleteTextures(1, &texture);
    texture = 0;
    width = height = 0;
}

bool FrameCache::Target::make(int w, int h) {
    if (texture && w == width && h == height) return true;
    drop();
    // Only copies of the window's pixels go in and out: its colour format, and no depth.
    GLint alphaBits = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
    // Whether the texture could be made is told by the errors after this point alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, alphaBits > 0 ? GL_RGBA8 : GL_RGB8, w, h);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (glGetError() != GL_NO_ERROR) {
        drop();
        return false;
    }
    width = w;
    height = h;
    return true;
}

bool FrameCache::ready(int width, int height) {
    if (!program_ && !programFailed_) {
        std::string error;
        program_ = gl::compileProgram(kCopyVertex, kCopyFragment, error);
        if (!program_) {
            programFailed_ = true;
            return false;
        }
        glUseProgram(program_);
        glUniform1i(glGetUniformLocation(program_, "cache"), 0);
        glUseProgram(0);
        glGenVertexArrays(1, &vao_);
    }
    return program_ && cache_.make(width, height);
}

void FrameCache::showPart(const PixelBox& part) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, cache_.width, cache_.height);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_SCISSOR_TEST);
    glScissor(part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0);
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, cache_.texture);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glDisable(GL_SCISSOR_TEST);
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
    // How long the scene and each element have looked the same. Where the buffer is kept, only what
    // has settled goes into the cache: a glimmer that rests for a few frames at a time is cheaper
    // drawn over it than kept in it.
    sceneStillFor_ = sameSize && scene == shownScene_ ? std::min(sceneStillFor_ + 1, kSettled) : 0;
    stillFor_.resize(elements.size(), 0);
    for (size_t i = 0; i < elements.size(); ++i)
        stillFor_[i] = sameSize && i < shown_.size() && elements[i] == shown_[i] ? std::min(stillFor_[i] + 1, kSettled) : 0;
    size_t settled = 0;
    while (settled < elements.size() && stillFor_[settled] >= kSettled) ++settled;
    damage_.assign(1, PixelBox{0, 0, width, height});
    if (reuse_ && !force && sameSize && scene == shownScene_ && elements == shown_) {
        damage_.clear();
        return false;
    }
    const bool haveBoxes = with.boxes && with.crept && with.boxes->size() == elements.size() &&
                           with.crept->size() == elements.size();

    // The kept buffer shows the last frame: only the parts that changed are drawn again.
    if (kept_ && reuse_ && !force && sameSize && haveBoxes) {
        // The cache holds the scene and the lowest elements as the window shows them...
        const bool synced = cacheValid_ && cachedScene_ == shownScene_ && cached_.size() <= shown_.size() &&
                            cached_.size() <= elements.size() &&
                            std::equal(cached_.begin(), cached_.end(), shown_.begin());
        // ... and as they are now.
        const bool cacheHolds = synced && std::equal(cached_.begin(), cached_.end(), elements.begin());
        // Once the scene and more elements have settled than the cache holds (or it holds nothing of
        // use), one frame is drawn whole to fill it again.
        const bool refill = sceneStillFor_ >= kSettled && (!synced || settled > cached_.size());
        std::vector<PixelBox> parts;
        if (refill) {
        } else if (scene == shownScene_ && cacheHolds && ready(width, height)) {
            // The scene and the lowest elements as shown come from the cache.
            parts = changedParts(elements, with, cached_.size(), false);
            for (const PixelBox& part : parts) {
                showPart(part);
                drawElements(cached_.size(), elements.size(), &part);
            }
        } else if (scene == shownScene_ || with.sceneKnown) {
            // The scene or a kept element changed: the parts are drawn from the scene up, and a cache
            // in step with the window takes their new pixels and stays whole.
            parts = changedParts(elements, with, 0, scene != shownScene_);
            const bool keep = !parts.empty() && synced && ready(width, height);
            const size_t under = keep ? cached_.size() : 0;
            for (const PixelBox& part : parts) {
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                glEnable(GL_SCISSOR_TEST);
                glScissor(part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0);
                drawScene();
                drawElements(0, under, &part);
                if (keep) keepPart(cache_.texture, part);
                drawElements(under, elements.size(), &part);
                glDisable(GL_SCISSOR_TEST);
            }
            if (keep) {
                cachedScene_ = scene;
                cached_.assign(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(under));
            } else if (!parts.empty()) {
                cacheValid_ = false;
            }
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

    // The scene is kept once it has stood still for a frame. A window drawn whole every frame keeps
    // the elements over it that stood still since the last one: filling the cache again costs it one
    // copy. Where only the changed parts are drawn, refilling means a whole frame, so only what has
    // settled is kept.
    const bool sceneStill = reuse_ && sameSize && scene == shownScene_;
    size_t still = 0;
    if (sceneStill && kept_) still = settled;
    else if (sceneStill)
        while (still < elements.size() && still < shown_.size() && elements[still] == shown_[still]) ++still;
    shownValid_ = true;
    shownWidth_ = width;
    shownHeight_ = height;
    shownScene_ = scene;
    shown_ = elements;
    if (haveBoxes) shownBoxes_ = *with.boxes;
    else shownBoxes_.assign(elements.size(), PixelBox{0, 0, width, height});

    if (sceneStill && ready(width, height)) {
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
        showPart({0, 0, cache_.width, cache_.height});
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        drawScene();
        cached_.clear();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!holds || still > cached_.size()) {
        // What has come to rest goes into the cache, as the window shows it.
        drawElements(cached_.size(), still, nullptr);
        keepPart(cache_.texture, {0, 0, cache_.width, cache_.height});
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        cachedScene_ = scene;
        cached_.assign(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(still));
        cacheValid_ = true;
    }
    drawElements(cached_.size(), elements.size(), nullptr);
}

} // namespace quarro
