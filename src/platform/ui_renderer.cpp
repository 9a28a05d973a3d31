// The interface pass: rounded images, sprites and texts as alpha-blended quads, batched by texture and clip.
#include "platform/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>

#include "engine/engine.h"
#include "platform/fingerprint.h"
#include "platform/gl_util.h"
#include "platform/text_cache.h"
#include "platform/text_layout.h"

namespace quarro {

namespace {
// Colours are premultiplied on the way in (vertex colour, sprite pixels, text coverage), so one blend
// function serves every element.
const char* kVertexShader = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec4 aShape;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aColor;
layout(location = 5) in float aWipe;
uniform vec2 uViewport;
out float vWipe;
out vec2 vLocal;
out vec4 vShape;
out vec2 vUv;
out vec4 vColor;
void main() {
    vLocal = aLocal;
    vShape = aShape;
    vUv = aUv;
    vColor = aColor;
    vWipe = aWipe;
    gl_Position = vec4(aPos / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

// vShape: half size and corner radius in pixels, then the fill (0 plain, 1 sprite, 2 text coverage).
// The rounded rectangle is a signed distance with a one-pixel ramp for a smooth edge.
// vWipe: the reveal edge across the width (-0.5 left to 0.5 right); left of -vWipe is drawn.
const char* kFragmentShader = R"(
in float vWipe;
in vec2 vLocal;
in vec4 vShape;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec2 q = abs(vLocal) - vShape.xy + vShape.z;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
    float cover = clamp(0.5 - d, 0.0, 1.0);
    float across = vLocal.x / max(2.0 * vShape.x, 1.0);
    cover *= clamp((-vWipe - across) * 10.0 + 0.5, 0.0, 1.0);
    vec4 t = texture(uTexture, vUv);
    vec4 fill = vec4(1.0);
    if (vShape.w > 1.5) {
        fill = vec4(t.r);
        cover = 1.0;
    } else if (vShape.w > 0.5) {
        fill = t;
    }
    fragColor = vColor * fill * cover;
}
)";

enum class Fill { Plain = 0, Sprite = 1, Text = 2 };

struct Vertex {
    float x, y;
    float localX, localY;
    float halfW, halfH, radius, fill;
    float u, v;
    float r, g, b, a;
    float wipe;
};

struct Batch {
    GLuint texture; // 0 while the batch holds only plain quads
    bool clipped;
    UiBox clip;
    GLint first;
    GLsizei count;
};

struct Quad {
    UiBox rect;
    float radius = 0;
    Fill fill = Fill::Plain;
    GLuint texture = 0;
    float premultiplied[4]{};
    // Far beyond the left edge: all of it is drawn.
    float wipe = -10;
};

struct SpriteTexture {
    std::weak_ptr<const Sprite> sprite;
    GLuint texture = 0; // 0: the sprite's pixels do not match its size; reported once
};

bool sameClip(const Batch& b, bool clipped, const UiBox& clip) {
    if (b.clipped != clipped) return false;
    if (!clipped) return true;
    return b.clip.min == clip.min && b.clip.max == clip.max;
}

bool overlaps(const UiBox& a, const UiBox& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

void premultiply(Color c, float alpha, float out[4]) {
    float a = std::clamp(c.a * alpha, 0.0f, 1.0f);
    out[0] = std::clamp(c.r, 0.0f, 1.0f) * a;
    out[1] = std::clamp(c.g, 0.0f, 1.0f) * a;
    out[2] = std::clamp(c.b, 0.0f, 1.0f) * a;
    out[3] = a;
}

Color times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The largest box of the sprite's proportions centred inside `box`.
UiBox letterbox(const UiBox& box, const Sprite& s) {
    Vec2 size = box.size();
    float aspect = static_cast<float>(s.width) / static_cast<float>(s.height);
    Vec2 fit = size.x > size.y * aspect ? Vec2{size.y * aspect, size.y} : Vec2{size.x, size.x / aspect};
    Vec2 c = box.centre();
    return {c - fit * 0.5f, c + fit * 0.5f};
}

GLuint makeTexture(int width, int height, GLenum internalFormat, GLenum format, const void* pixels) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}
} // namespace

struct UiRenderer::State {
    GLuint program = 0;
    GLint viewportLocation = -1;
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint white = 0;
    TextCache text;
    std::unordered_map<const Sprite*, SpriteTexture> sprites;
    std::vector<Vertex> vertices;
    std::vector<Batch> batches;
    // Per element of the frame: where its vertices start, and the digest of what it draws.
    std::vector<size_t> elementStart;
    std::vector<uint64_t> fingerprints, layouts;
    std::vector<PixelBox> boxes;
    std::vector<char> crept;
    // Per element of the list as last drawn: its digest then, and its vertices.
    struct DrawnElement {
        bool valid = false;
        uint64_t digest = 0, layout = 0;
        std::vector<Vertex> at;
    };
    std::vector<DrawnElement> drawn;
    std::vector<uint8_t> upload;
    Log* log = nullptr;
    int width = 0, height = 0;
    bool uploaded = false; // the vertices of this frame are in the buffer

    ~State() {
        for (auto& [ptr, s] : sprites)
            if (s.texture) glDeleteTextures(1, &s.texture);
        if (white) glDeleteTextures(1, &white);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (vao) glDeleteVertexArrays(1, &vao);
        if (program) glDeleteProgram(program);
    }

    bool init(const Resources& resources, std::string& error);
    void addElement(const UiElement& e, float viewW, float viewH);
    void addImage(const UiElement& e, const Image& image);
    void addText(const UiElement& e, const Text& text);
    void addQuad(const UiElement& e, const Quad& q);
    GLuint spriteTexture(const SpriteHandle& sprite);
    void dropExpiredSprites();
    void flush(size_t firstVertex, size_t endVertex, const PixelBox* limit);
    PixelBox boxOf(const UiElement& e, size_t firstVertex) const;
    struct Digests {
        uint64_t exact, layout; // layout: all but the screen positions
    };
    Digests fingerprint(const UiElement& e, size_t firstVertex, size_t firstBatch) const;
    uint64_t settle(size_t index, const Digests& now, size_t firstVertex);
};

bool UiRenderer::State::init(const Resources& resources, std::string& error) {
    std::filesystem::path fonts = resources.root() / "Fonts";
    if (!text.init(fonts / "DejaVuSans.ttf", fonts / "DejaVuSans-Bold.ttf", error)) return false;
    std::string shaderError;
    program = gl::compileProgram(kVertexShader, kFragmentShader, shaderError);
    if (!program) {
        error = "interface shader: " + shaderError;
        return false;
    }
    viewportLocation = glGetUniformLocation(program, "uViewport");
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);

    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    auto attribute = [](GLuint index, GLint count, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offset));
    };
    attribute(0, 2, offsetof(Vertex, x));
    attribute(1, 2, offsetof(Vertex, localX));
    attribute(2, 4, offsetof(Vertex, halfW));
    attribute(3, 2, offsetof(Vertex, u));
    attribute(4, 4, offsetof(Vertex, r));
    attribute(5, 1, offsetof(Vertex, wipe));
    glBindVertexArray(0);

    const uint8_t opaque[4] = {255, 255, 255, 255};
    white = makeTexture(1, 1, GL_RGBA8, GL_RGBA, opaque);
    std::string glError = gl::takeError();
    if (!glError.empty()) {
        error = "interface renderer set-up: " + glError;
        return false;
    }
    return true;
}

GLuint UiRenderer::State::spriteTexture(const SpriteHandle& sprite) {
    auto it = sprites.find(sprite.get());
    // A live entry is this very sprite; an expired one only shares a recycled address.
    if (it != sprites.end() && !it->second.sprite.expired()) return it->second.texture;
    if (it != sprites.end()) {
        if (it->second.texture) glDeleteTextures(1, &it->second.texture);
        sprites.erase(it);
    }
    const Sprite& s = *sprite;
    SpriteTexture entry{sprite, 0};
    size_t expected =
        static_cast<size_t>(std::max(s.width, 0)) * static_cast<size_t>(std::max(s.height, 0)) * 4;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (s.width <= 0 || s.height <= 0 || s.rgba.size() != expected) {
        if (log)
            log->write("ui: sprite \"" + s.name + "\" is not drawn: " + std::to_string(s.rgba.size()) +
                       " bytes of pixels for " + std::to_string(s.width) + "x" + std::to_string(s.height));
    } else if (s.width > maxSize || s.height > maxSize) {
        if (log)
            log->write("ui: sprite \"" + s.name + "\" is not drawn: " + std::to_string(s.width) + "x" +
                       std::to_string(s.height) + " exceeds the largest texture (" + std::to_string(maxSize) +
                       " px)");
    } else {
        // Premultiplied here once, so that filtering between texels does not darken soft edges.
        upload.resize(expected);
        for (size_t i = 0; i < expected; i += 4) {
            unsigned a = s.rgba[i + 3];
            for (size_t c = 0; c < 3; ++c)
                upload[i + c] = static_cast<uint8_t>((s.rgba[i + c] * a + 127) / 255);
            upload[i + 3] = static_cast<uint8_t>(a);
        }
        entry.texture = makeTexture(s.width, s.height, GL_RGBA8, GL_RGBA, upload.data());
    }
    sprites.emplace(sprite.get(), entry);
    return entry.texture;
}

void UiRenderer::State::dropExpiredSprites() {
    for (auto it = sprites.begin(); it != sprites.end();) {
        if (it->second.sprite.expired()) {
            if (it->second.texture) glDeleteTextures(1, &it->second.texture);
            it = sprites.erase(it);
        } else {
            ++it;
        }
    }
}

void UiRenderer::State::addQuad(const UiElement& e, const Quad& q) {
    bool textured = q.fill != Fill::Plain;
    if (batches.empty() || !sameClip(batches.back(), e.clipped, e.clip) ||
        (q.texture && batches.back().texture && batches.back().texture != q.texture)) {
        batches.push_back({0, e.clipped, e.clip, static_cast<GLint>(vertices.size()), 0});
    }
    Batch& b = batches.back();
    if (textured) b.texture = q.texture;

    Vec2 half = q.rect.size() * 0.5f;
    Vec2 centre = q.rect.centre();
    // Shapes get a pixel of margin so that the soft edge is not cut off by the quad itself.
    float pad = q.fill == Fill::Text ? 0.0f : 1.0f;
    float radius = std::clamp(q.radius, 0.0f, std::min(half.x, half.y));
    float ex = half.x + pad, ey = half.y + pad;
    float du = half.x > 0 ? pad / (2 * half.x) : 0, dv = half.y > 0 ? pad / (2 * half.y) : 0;
    const float* c = q.premultiplied;
    auto vertex = [&](float sx, float sy) {
        // sx, sy: -1 or +1, the corner; texture row 0 is the top edge.
        float u = sx < 0 ? -du : 1 + du;
        float v = sy > 0 ? -dv : 1 + dv;
        vertices.push_back({centre.x + sx * ex, centre.y + sy * ey, sx * ex, sy * ey, half.x, half.y, radius,
                            static_cast<float>(q.fill), u, v, c[0], c[1], c[2], c[3], q.wipe});
    };
    vertex(-1, -1);
    vertex(1, -1);
    vertex(1, 1);
    vertex(-1, -1);
    vertex(1, 1);
    vertex(-1, 1);
    b.count += 6;
}

void UiRenderer::State::addImage(const UiElement& e, const Image& image) {
    Quad q;
    q.rect = e.box;
    q.radius = image.cornerRadius * std::abs(e.scale);
    premultiply(times(image.color, image.tint), e.alpha, q.premultiplied);
    if (q.premultiplied[3] <= 0) return;
    if (image.material && image.material->hasFloat("_Wipe")) q.wipe = image.material->getFloat("_Wipe");
    if (image.sprite) {
        q.texture = spriteTexture(image.sprite);
        if (!q.texture) return;
        q.fill = Fill::Sprite;
        if (image.preserveAspect) q.rect = letterbox(e.box, *image.sprite);
    }
    addQuad(e, q);
}

void UiRenderer::State::addText(const UiElement& e, const Text& t) {
    if (t.text.empty()) return;
    Quad q;
    premultiply(times(t.color, t.tint), e.alpha, q.premultiplied);
    if (q.premultiplied[3] <= 0) return;
    float size = t.fontSize * std::abs(e.scale);
    if (!(size >= 0.5f)) return;
    int px = static_cast<int>(std::lround(std::min(size, static_cast<float>(TextCache::maxPixelSize))));
    float boxWidth = std::clamp(e.box.size().x, 1.0f, 65536.0f);
    int wrapWidth = t.wrap ? static_cast<int>(std::lround(boxWidth)) : 0;
    std::string error;
    const TextTexture* tex = text.get(t.text, px, t.bold, wrapWidth, t.align, &error);
    if (!error.empty() && log) log->write("ui: " + error);
    if (!tex) return;
    q.rect = placeTextBlock(e.box, tex->width, tex->height, t.align, t.valign);
    q.fill = Fill::Text;
    q.texture = tex->texture;
    addQuad(e, q);
}

void UiRenderer::State::addElement(const UiElement& e, float viewW, float viewH) {
    if (e.alpha <= 0) return;
    UiBox view{{0, 0}, {viewW, viewH}};
    // Off-screen and scrolled-out elements cost nothing, not even a text render.
    if (!overlaps(e.box, view) && e.box.size().x > 0 && e.box.size().y > 0) return;
    if (e.clipped && !overlaps(e.box, e.clip)) return;
    if (auto* image = e.object->getComponent<Image>(); image && image->isActive()) addImage(e, *image);
    if (auto* t = e.object->getComponent<Text>(); t && t->isActive()) addText(e, *t);
}

// The vertices an element added, the textures and clips they are drawn with, and its words (a
// text texture's name can be reused for other words once its old text has been dropped).
UiRenderer::State::Digests UiRenderer::State::fingerprint(const UiElement& e, size_t firstVertex,
                                                          size_t firstBatch) const {
    Fingerprint exact, layout;
    for (size_t v = firstVertex; v < vertices.size(); ++v) {
        Vertex placed = vertices[v];
        exact.add(placed);
        // Where and how big it is on screen is compared by distance instead (a stretched box's size
        // wobbles in the last bits as it slides).
        placed.x = placed.y = placed.localX = placed.localY = placed.halfW = placed.halfH = placed.u = placed.v = 0;
        layout.add(placed);
    }
    for (Fingerprint* f : {&exact, &layout})
        for (size_t b = firstBatch; b < batches.size(); ++b) {
            if (static_cast<size_t>(batches[b].first) + static_cast<size_t>(batches[b].count) <= firstVertex) continue;
            f->add(batches[b].texture);
            f->add(batches[b].clipped);
            if (batches[b].clipped) f->add(batches[b].clip);
        }
    if (firstVertex != vertices.size())
        if (auto* t = e.object->getComponent<Text>(); t && t->isActive())
            for (Fingerprint* f : {&exact, &layout}) f->add(std::string_view(t->text));
    return {exact.value(), layout.value()};
}

// Like the scene's slow ambient motion, an element that has only slid by less than half a pixel since
// it was last drawn keeps the digest it was drawn with (drifting clouds are drawn a few times a second).
uint64_t UiRenderer::State::settle(size_t index, const Digests& now, size_t firstVertex) {
    if (index >= drawn.size()) drawn.resize(index + 1);
    const DrawnElement& then = drawn[index];
    const size_t count = vertices.size() - firstVertex;
    if (now.exact == then.digest || !then.valid || now.layout != then.layout || count != then.at.size())
        return now.exact;
    constexpr float kPixel = 0.5f, kTexel = 1e-3f;
    for (size_t v = 0; v < count; ++v) {
        const Vertex& p = vertices[firstVertex + v];
        const Vertex& q = then.at[v];
        for (auto [a, b] : {std::pair{p.x, q.x}, {p.y, q.y}, {p.localX, q.localX}, {p.localY, q.localY},
                            {p.halfW, q.halfW}, {p.halfH, q.halfH}})
            if (std::abs(a - b) >= kPixel) return now.exact;
        if (std::abs(p.u - q.u) >= kTexel || std::abs(p.v - q.v) >= kTexel) return now.exact;
    }
    return then.digest;
}


// The pixels an element's quads may touch. The margin of two pixels holds its soft edges and, while
// it creeps by less than half a pixel, the place where it was last drawn.
PixelBox UiRenderer::State::boxOf(const UiElement& e, size_t firstVertex) const {
    if (firstVertex >= vertices.size()) return {};
    float x0 = vertices[firstVertex].x, x1 = x0, y0 = vertices[firstVertex].y, y1 = y0;
    for (size_t v = firstVertex + 1; v < vertices.size(); ++v) {
        x0 = std::min(x0, vertices[v].x);
        x1 = std::max(x1, vertices[v].x);
        y0 = std::min(y0, vertices[v].y);
        y1 = std::max(y1, vertices[v].y);
    }
    constexpr float kMargin = 2;
    const float limit = 1 << 24;
    auto whole = [&](float f) { return static_cast<int>(std::clamp(f, -limit, limit)); };
    PixelBox box{whole(std::floor(x0 - kMargin)), whole(std::floor(y0 - kMargin)), whole(std::ceil(x1 + kMargin)),
                 whole(std::ceil(y1 + kMargin))};
    if (e.clipped)
        box = box.clippedTo({whole(std::floor(e.clip.min.x)), whole(std::floor(e.clip.min.y)),
                             whole(std::ceil(e.clip.max.x)), whole(std::ceil(e.clip.max.y))});
    return box.clippedTo({0, 0, width, height});
}

// Draws the vertices from `firstVertex` to `endVertex`, which were uploaded with the frame.
void UiRenderer::State::flush(size_t firstVertex, size_t endVertex, const PixelBox* limit) {
    if (firstVertex >= endVertex) return;
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    glUniform2f(viewportLocation, static_cast<float>(width), static_cast<float>(height));
    glBindVertexArray(vao);
    glActiveTexture(GL_TEXTURE0);
    for (const Batch& b : batches) {
        const size_t first = std::max(static_cast<size_t>(b.first), firstVertex);
        const size_t end = std::min(static_cast<size_t>(b.first) + static_cast<size_t>(b.count), endVertex);
        if (first >= end) continue;
        if (b.clipped || limit) {
            PixelBox cut = limit ? *limit : PixelBox{0, 0, width, height};
            if (b.clipped)
                cut = PixelBox{static_cast<int>(std::floor(b.clip.min.x)), static_cast<int>(std::floor(b.clip.min.y)),
                               static_cast<int>(std::ceil(b.clip.max.x)), static_cast<int>(std::ceil(b.clip.max.y))}
                          .clippedTo(cut);
            if (cut.empty()) continue;
            glEnable(GL_SCISSOR_TEST);
            glScissor(cut.x0, cut.y0, cut.x1 - cut.x0, cut.y1 - cut.y0);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : white);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(end - first));
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

UiRenderer::UiRenderer() = default;
UiRenderer::~UiRenderer() = default;

bool UiRenderer::init(const Resources& resources, std::string& error) {
    auto s = std::make_unique<State>();
    if (!s->init(resources, error)) return false;
    state_ = std::move(s);
    return true;
}

void UiRenderer::draw(Engine& engine, const std::vector<UiElement>& elements, int width, int height) {
    prepare(engine, elements, width, height, true);
    render(0, elements.size());
}

const std::vector<uint64_t>& UiRenderer::prepare(Engine& engine, const std::vector<UiElement>& elements, int width,
                                                 int height, bool exact) {
    static const std::vector<uint64_t> none;
    if (!state_) return none;
    State& s = *state_;
    s.log = &engine.log();
    s.width = width;
    s.height = height;
    s.vertices.clear();
    s.batches.clear();
    s.elementStart.clear();
    s.fingerprints.clear();
    s.layouts.clear();
    s.boxes.clear();
    s.crept.clear();
    for (const UiElement& e : elements) {
        const size_t firstVertex = s.vertices.size(), firstBatch = s.batches.size();
        s.elementStart.push_back(firstVertex);
        if (width > 0 && height > 0) s.addElement(e, static_cast<float>(width), static_cast<float>(height));
        // The element's first quads may have joined the batch before it.
        const State::Digests digests = s.fingerprint(e, firstVertex, firstBatch > 0 ? firstBatch - 1 : 0);
        s.layouts.push_back(digests.layout);
        s.fingerprints.push_back(exact ? digests.exact : s.settle(s.fingerprints.size(), digests, firstVertex));
        s.crept.push_back(s.fingerprints.back() != digests.exact);
        s.boxes.push_back(s.boxOf(e, firstVertex));
    }
    s.elementStart.push_back(s.vertices.size());
    s.uploaded = false;
    s.dropExpiredSprites();
    return s.fingerprints;
}

const std::vector<PixelBox>& UiRenderer::boxes() const {
    static const std::vector<PixelBox> none;
    return state_ ? state_->boxes : none;
}

const std::vector<char>& UiRenderer::crept() const {
    static const std::vector<char> none;
    return state_ ? state_->crept : none;
}

void UiRenderer::render(size_t first, size_t last, const PixelBox* limit) {
    if (!state_ || state_->width <= 0 || state_->height <= 0) return;
    State& s = *state_;
    last = std::min(last, s.elementStart.size() - 1);
    if (first >= last) return;
    // A frame that is not drawn at all never sends its vertices.
    if (!s.uploaded && !s.vertices.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.vertices.size() * sizeof(Vertex)), s.vertices.data(),
                     GL_STREAM_DRAW);
        s.uploaded = true;
    }
    if (!limit) {
        s.flush(s.elementStart[first], s.elementStart[last], nullptr);
    } else {
        // Only the runs of elements that reach into the limit are sent: the rest would be cut away whole.
        for (size_t i = first; i < last;) {
            if (!s.boxes[i].overlaps(*limit)) {
                ++i;
                continue;
            }
            size_t end = i + 1;
            while (end < last && s.boxes[end].overlaps(*limit)) ++end;
            s.flush(s.elementStart[i], s.elementStart[end], limit);
            i = end;
        }
    }
    if (s.drawn.size() < last) s.drawn.resize(last);
    for (size_t i = first; i < last; ++i) {
        // Cut by the limit, an element still shows where it was drawn before.
        if (limit && !limit->holds(s.boxes[i])) continue;
        State::DrawnElement& d = s.drawn[i];
        d.valid = true;
        d.digest = s.fingerprints[i];
        d.layout = s.layouts[i];
        d.at.assign(s.vertices.begin() + static_cast<std::ptrdiff_t>(s.elementStart[i]),
                    s.vertices.begin() + static_cast<std::ptrdiff_t>(s.elementStart[i + 1]));
    }
}

} // namespace quarro
