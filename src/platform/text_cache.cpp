// Interface texts rendered with SDL_ttf into single-channel textures, with a least-recently-used cache.
#include "platform/text_cache.h"
#include "engine/whole_file.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/text_layout.h"

namespace quarro {

namespace {
// Each pixel size and weight pair counts as one open font, so a size used both regular and bold
// takes two of these places.
constexpr size_t maxOpenFonts = 24;

// Shipped fonts are a few megabytes at most.
constexpr uintmax_t kMaxFontBytes = 64u * 1024u * 1024u;

bool readFile(const std::filesystem::path& file, std::vector<uint8_t>& out) {
    std::string reason;
    const std::optional<std::string> bytes = readWholeFile(file, kMaxFontBytes, reason);
    if (!bytes) return false;
    out.assign(bytes->begin(), bytes->end());
    return !out.empty();
}

// The font keeps reading from `bytes` while it is open, because the RWops wraps that memory
// without copying it. The vector must not change or go away before TTF_CloseFont. The 1 hands the
// RWops to SDL_ttf, which frees it even when opening fails.
TTF_Font* openFace(const std::vector<uint8_t>& bytes, int pixelSize) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    return rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
}

// Copies the coverage of one rendered line into the block at (x, y), cutting what falls outside.
void blitCoverage(SDL_Surface* line, std::vector<uint8_t>& block, int blockWidth, int blockHeight, int x,
                  int y) {
    SDL_LockSurface(line);
    const SDL_PixelFormat* f = line->format;
    for (int row = 0; row < line->h; ++row) {
        int ty = y + row;
        if (ty < 0 || ty >= blockHeight) continue;
        // Rows are `pitch` bytes apart, which can be more than the width times four.
        const auto* src =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(line->pixels) + row * line->pitch);
        uint8_t* dst = block.data() + static_cast<size_t>(ty) * static_cast<size_t>(blockWidth);
        for (int col = 0; col < line->w; ++col) {
            int tx = x + col;
            if (tx < 0 || tx >= blockWidth) continue;
            // The text is drawn in white, so its shape is in the alpha channel alone. With Amask
            // 0xFF000000 and Ashift 24, a pixel 0x80FFFFFF gives coverage 128.
            dst[tx] = static_cast<uint8_t>((src[col] & f->Amask) >> f->Ashift);
        }
    }
    SDL_UnlockSurface(line);
}
} // namespace

size_t TextCache::KeyHash::operator()(const Key& k) const {
    size_t h = std::hash<std::string_view>{}(k.text);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(static_cast<size_t>(k.pixelSize));
    mix(static_cast<size_t>(k.wrapWidth));
    mix(static_cast<size_t>(k.bold) * 4 + static_cast<size_t>(k.align));
    return h;
}

// At least one entry is kept, since get() evicts the last entry once the size reaches the
// capacity, and with a capacity of zero that list would be empty.
TextCache::TextCache(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

TextCache::~TextCache() {
    release();
}

// Returns to the state before init(), which calls this first, so it can run repeatedly. It needs
// the GL context that owns the textures. Fonts are closed before TTF_Quit and before init()
// refills the face bytes they read from.
void TextCache::release() {
    for (auto& e : entries_)
        if (e.tex.texture) glDeleteTextures(1, &e.tex.texture);
    entries_.clear();
    index_.clear();
    for (auto& [key, f] : fonts_)
        TTF_CloseFont(f.font);
    fonts_.clear();
    if (ttfStarted_) TTF_Quit();
    ttfStarted_ = false;
}

bool TextCache::init(const std::filesystem::path& regularFont, const std::filesystem::path& boldFont,
                     std::string& error) {
    release();
    if (TTF_Init() != 0) {
        error = std::string("cannot start the font library (for ") + regularFont.string() +
                "): " + TTF_GetError();
        return false;
    }
    ttfStarted_ = true;
    const std::filesystem::path* files[2] = {&regularFont, &boldFont};
    for (int i = 0; i < 2; ++i) {
        Face& face = faces_[i];
        face.file = *files[i];
        if (!readFile(face.file, face.bytes)) {
            error = "cannot read font file " + face.file.string();
            release();
            return false;
        }
        // Opening once here turns a damaged file into a start-up error instead of missing texts later.
        TTF_Font* probe = openFace(face.bytes, 24);
        if (!probe) {
            error = "font file " + face.file.string() + " is not a usable font: " + TTF_GetError();
            release();
            return false;
        }
        TTF_CloseFont(probe);
    }
    return true;
}

TTF_Font* TextCache::font(int pixelSize, bool bold, std::string& error) {
    // Size and weight share one integer: 24 px regular is 48, 24 px bold is 49 and 25 px regular
    // is 50.
    int key = pixelSize * 2 + (bold ? 1 : 0);
    // A counter of requests serves as time, so the smallest lastUse marks the font unused for
    // longest.
    ++clock_;
    if (auto it = fonts_.find(key); it != fonts_.end()) {
        it->second.lastUse = clock_;
        return it->second.font;
    }
    // Sizes change while panels scale in and out; keep only the recently used ones open.
    if (fonts_.size() >= maxOpenFonts) {
        auto oldest = std::min_element(fonts_.begin(), fonts_.end(),
                                       [](auto& a, auto& b) { return a.second.lastUse < b.second.lastUse; });
        // This ends the life of a pointer returned earlier, so a font from here should be used
        // before the next call and not stored.
        TTF_CloseFont(oldest->second.font);
        fonts_.erase(oldest);
    }
    const Face& face = faces_[bold ? 1 : 0];
    TTF_Font* f = openFace(face.bytes, pixelSize);
    if (!f) {
        error =
            "font file " + face.file.string() + " at " + std::to_string(pixelSize) + " px: " + TTF_GetError();
        return nullptr;
    }
    fonts_.emplace(key, OpenFont{f, clock_});
    return f;
}

// Asks through the same font cache at 24 px, so the check may open a font and evict another.
// Answers false before init() or when the font cannot be opened.
bool TextCache::hasGlyph(bool bold, uint32_t codePoint) {
    std::string error;
    TTF_Font* f = ttfStarted_ ? font(24, bold, error) : nullptr;
    return f && TTF_GlyphIsProvided32(f, codePoint) != 0;
}

// Returns the cached texture or renders it on a miss. The pointer belongs to the cache and lasts
// until its entry is evicted by a later miss or release() runs.
const TextTexture* TextCache::get(std::string_view text, int pixelSize, bool bold, int wrapWidth,
                                  Text::Align align, std::string* error) {
    if (text.empty() || !ttfStarted_) return nullptr;
    // Clamping comes before the key is built, so all sizes above the limit share one entry, as do
    // all wrap widths of zero or less.
    pixelSize = std::clamp(pixelSize, 1, maxPixelSize);
    Key probe{text, pixelSize, bold, wrapWidth > 0 ? wrapWidth : 0, align};
    if (auto it = index_.find(probe); it != index_.end()) {
        // Splicing moves the node to the front without copying it, so the iterator held in index_
        // stays valid.
        entries_.splice(entries_.begin(), entries_, it->second);
        return it->second->tex.texture ? &it->second->tex : nullptr;
    }
    std::string why;
    TextTexture tex = render(text, pixelSize, bold, probe.wrapWidth, align, why);
    if (!tex.texture && error) *error = "text \"" + std::string(text) + "\": " + why;
    if (entries_.size() >= capacity_) evictOldest();
    // A failed render is stored too, with texture 0. Repeating the request then returns null at
    // once instead of rendering again, and `error` is filled only the first time.
    entries_.push_front(Entry{std::string(text), probe, tex});
    Entry& e = entries_.front();
    // The key only views its text, and so far it views the caller's. It must point at the entry's
    // own string before it goes into index_, or it would dangle once the caller's text is gone.
    e.key.text = e.text;
    index_.emplace(e.key, entries_.begin());
    return e.tex.texture ? &e.tex : nullptr;
}

void TextCache::evictOldest() {
    Entry& e = entries_.back();
    // The index goes first, because its key views the text that pop_back() destroys.
    index_.erase(e.key);
    if (e.tex.texture) glDeleteTextures(1, &e.tex.texture);
    entries_.pop_back();
}

TextTexture TextCache::render(std::string_view text, int pixelSize, bool bold, int wrapWidth,
                              Text::Align align, std::string& error) {
    TTF_Font* f = font(pixelSize, bold, error);
    if (!f) return {};
    auto measure = [this, f](std::string_view run) {
        // SDL_ttf needs a terminated string, which a view into the text is not.
        scratch_.assign(run);
        int w = 0, h = 0;
        return TTF_SizeUTF8(f, scratch_.c_str(), &w, &h) == 0 ? w : 0;
    };
    std::vector<TextLine> lines = breakLines(text, wrapWidth, measure);

    const SDL_Color white{255, 255, 255, 255};
    std::vector<SDL_Surface*> surfaces(lines.size(), nullptr);
    int width = 1;
    for (size_t i = 0; i < lines.size(); ++i) {
        // An empty line gets no surface but still takes its height, as lines are placed by index.
        if (lines[i].end == lines[i].begin) continue;
        scratch_.assign(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
        surfaces[i] = TTF_RenderUTF8_Blended(f, scratch_.c_str(), white);
        if (surfaces[i]) width = std::max(width, surfaces[i]->w);
    }
    int skip = TTF_FontLineSkip(f);
    // The last line needs only the font height. Three lines with a skip of 30 and a height of 28
    // give 2 * 30 + 28 = 88, and the third starts at row 60.
    int height = std::max(1, static_cast<int>(lines.size() - 1) * skip + TTF_FontHeight(f));

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    TextTexture tex;
    if (width > maxSize || height > maxSize) {
        error = "rendered text of " + std::to_string(width) + "x" + std::to_string(height) +
                " px exceeds the largest texture (" + std::to_string(maxSize) + " px)";
    } else {
        // Zeroing clears the previous text from the reused buffer and leaves the space around
        // shorter lines transparent.
        pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        for (size_t i = 0; i < lines.size(); ++i)
            if (surfaces[i])
                blitCoverage(surfaces[i], pixels_, width, height, lineOffset(align, width, surfaces[i]->w),
                             static_cast<int>(i) * skip);
        tex.width = width;
        tex.height = height;
        glGenTextures(1, &tex.texture);
        glBindTexture(GL_TEXTURE_2D, tex.texture);
        // Rows are packed at one byte per pixel. With the default alignment of 4, GL would step 8
        // bytes per row for a width of 5 and skew the picture.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels_.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // There are no mipmaps, and GL's default minifying filter would need them for the texture
        // to be complete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        ++renders_;
    }
    // Reached on both paths, so the surfaces are also freed when the text was too large for a
    // texture.
    for (SDL_Surface* s : surfaces)
        if (s) SDL_FreeSurface(s);
    return tex;
}

} // namespace quarro
