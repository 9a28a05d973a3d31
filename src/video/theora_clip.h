// An intro clip: an Ogg Theora file read whole and decoded one picture at a time into RGBA pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quarro {

class TheoraClip {
  public:
    // Reads and checks the file: an Ogg stream with a Theora video track and at least one picture.
    // Nothing, with `error` naming the file and the reason, when it cannot be played.
    static std::unique_ptr<TheoraClip> open(const std::filesystem::path& file, std::string& error);
    // The same from bytes already in memory; `name` is used in the messages.
    static std::unique_ptr<TheoraClip> fromBytes(std::vector<uint8_t> bytes, const std::string& name,
                                                 std::string& error);
    ~TheoraClip();
    TheoraClip(const TheoraClip&) = delete;
    TheoraClip& operator=(const TheoraClip&) = delete;

    // The visible picture, in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    double framesPerSecond() const { return fps_; }
    // Pictures in the clip, repeated pictures included.
    int frameCount() const { return static_cast<int>(packets_.size()); }
    double seconds() const { return fps_ > 0 ? frameCount() / fps_ : 0; }
    // Index of the next picture `nextFrame` gives.
    int position() const { return next_; }

    // Decodes the next picture into `rgba` (width × height × 4 bytes, the top row first); false at the
    // end of the clip or on a damaged picture, which `error` then names.
    bool nextFrame(std::vector<uint8_t>& rgba, std::string* error = nullptr);
    // Back to the first picture.
    void rewind();

  private:
    struct Codec;
    TheoraClip();
    bool resetDecoder();

    std::string name_;
    std::unique_ptr<Codec> codec_;
    std::vector<std::vector<uint8_t>> packets_;
    int width_ = 0, height_ = 0;
    double fps_ = 0;
    int next_ = 0;
    bool havePicture_ = false;
};

} // namespace quarro
