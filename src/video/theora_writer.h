// Writes RGBA pictures as an Ogg Theora clip, for the tool that films the intro clips.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace quarro {

class TheoraWriter {
  public:
    // Width and height must be even; `quality` runs from 0 (smallest) to 63 (best).
    static std::unique_ptr<TheoraWriter> create(const std::filesystem::path& file, int width, int height,
                                                int framesPerSecond, int quality, std::string& error);
    ~TheoraWriter();
    TheoraWriter(const TheoraWriter&) = delete;
    TheoraWriter& operator=(const TheoraWriter&) = delete;

    // One picture of width × height × 4 bytes, the top row first.
    bool addFrame(const std::vector<uint8_t>& rgba, std::string& error);
    // Encodes the last picture and closes the stream; the file is complete afterwards.
    bool finish(std::string& error);
    int framesWritten() const { return frames_; }

  private:
    struct Codec;
    TheoraWriter();
    bool encodePending(bool last, std::string& error);
    bool writePages(bool flush, std::string& error);

    std::filesystem::path file_;
    std::ofstream out_;
    std::unique_ptr<Codec> codec_;
    int width_ = 0, height_ = 0;
    bool pending_ = false;
    int frames_ = 0;
};

} // namespace quarro
