// Rendered interface texts as GL textures: the fonts per pixel size and a small cache of recent strings.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ui.h"

typedef struct _TTF_Font TTF_Font;

namespace quarro {

// White text as coverage in the red channel of a GL_R8 texture; row 0 is the top row.
struct TextTexture {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
};

class TextCache {
  public:
    explicit TextCache(size_t capacity = 256);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Starts the font library and reads both faces; false with `error` naming the file that failed.
    bool init(const std::filesystem::path& regularFont, const std::filesystem::path& boldFont,
              std::string& error);

    // The texture of `text` at `pixelSize`, broken to `wrapWidth` pixels when above 0, each line placed by
    // `align`. Null for an empty text, or when it cannot be rendered (`error` set the first time only).
    const TextTexture* get(std::string_view text, int pixelSize, bool bold, int wrapWidth, Text::Align align,
                           std::string* error = nullptr);

    // Whether the face has a glyph of its own for the code point (not the missing-glyph box).
    bool hasGlyph(bool bold, uint32_t codePoint);
    size_t size() const { return entries_.size(); }
    // GL textures made since start-up; tells cache hits from renders.
    uint64_t renders() const { return renders_; }

    static constexpr int maxPixelSize = 512;

  private:
    struct Key {
        std::string_view text; // points into the entry's own copy
        int pixelSize;
        bool bold;
        int wrapWidth;
        Text::Align align;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Entry {
        std::string text;
        Key key;
        TextTexture tex; // texture 0: rendering failed, kept so that it is not retried every frame
    };
    struct Face {
        std::vector<uint8_t> bytes;
        std::filesystem::path file;
    };
    struct OpenFont {
        TTF_Font* font;
        uint64_t lastUse;
    };

    TTF_Font* font(int pixelSize, bool bold, std::string& error);
    TextTexture render(std::string_view text, int pixelSize, bool bold, int wrapWidth, Text::Align align,
                       std::string& error);
    void evictOldest();
    void release();

    size_t capacity_;
    bool ttfStarted_ = false;
    Face faces_[2];
    std::map<int, OpenFont> fonts_;
    uint64_t clock_ = 0;
    uint64_t renders_ = 0;
    std::list<Entry> entries_; // most recently used first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
    std::string scratch_;
    std::vector<uint8_t> pixels_;
};

} // namespace quarro
