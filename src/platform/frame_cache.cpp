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

} // namespace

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

bool FrameCache::draw(uint64_t scene, const std::vector<uint64_t>& elements, int width, int height, bool force,
                      const DrawScene& drawScene, const DrawElements& drawElements) {
    const bool sameSize = shownValid_ && width == shownWidth_ && height == shownHeight_;
    if (reuse_ && !force && sameSize && scene == shownScene_ && elements == shown_) return false;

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

    if (sceneStill && cache_.make(width, height)) {
        composeFromCache(scene, elements, still, drawScene, drawElements);
    } else {
        // A moving scene is drawn whole; keeping it would cost a copy and save nothing.
        cacheValid_ = false;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        drawScene();
        drawElements(0, elements.size());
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
        drawElements(cached_.size(), still);
        copy(0, cache_.framebuffer, cache_.width, cache_.height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        cachedScene_ = scene;
        cached_.assign(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(still));
        cacheValid_ = true;
    }
    drawElements(cached_.size(), elements.size());
}

} // namespace quarro
