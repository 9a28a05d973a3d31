// RGBA into 4:2:0 Y'CbCr, pictures into Theora packets, packets into Ogg pages on disk.
#include "video/theora_writer.h"

#include <theora/theoraenc.h>

#include <algorithm>

namespace quarro {

namespace {
// Turns RGBA pictures into an Ogg Theora file. The create step checks the settings, sets up the
// encoder and writes the header pages; addFrame then converts a picture into the planes held by
// Codec and leaves it pending. A pending picture is encoded when the next one arrives or when
// finish is called, because the encoder has to be told which picture is the last. Its packets pass
// through the Ogg stream, and writePages puts the resulting pages on disk. The calls therefore run
// create, addFrame at least once, then finish.
uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
} // namespace

struct TheoraWriter::Codec {
    th_info info{};
    th_comment comment{};
    th_enc_ctx* encoder = nullptr;
    ogg_stream_state stream{};
    bool streamOpen = false;
    std::vector<uint8_t> y, cb, cr;

    Codec() {
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~Codec() {
        if (encoder) th_encode_free(encoder);
        // The stream is initialised late in create, after several checks that can fail, so the
        // flag tells whether there is anything to clear.
        if (streamOpen) ogg_stream_clear(&stream);
        th_comment_clear(&comment);
        th_info_clear(&info);
    }
};

TheoraWriter::TheoraWriter() : codec_(std::make_unique<Codec>()) {}
TheoraWriter::~TheoraWriter() = default;

std::unique_ptr<TheoraWriter> TheoraWriter::create(const std::filesystem::path& file, int width, int height,
                                                   int framesPerSecond, int quality, std::string& error) {
    // Even sizes are required because one chroma sample covers a 2×2 block; an odd last row or
    // column would have no complete block.
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || width > 4096 || height > 4096) {
        error = file.string() + ": a clip of " + std::to_string(width) + "x" + std::to_string(height) +
                " cannot be written (even sizes up to 4096)";
        return nullptr;
    }
    if (framesPerSecond < 1 || framesPerSecond > 120) {
        error = file.string() + ": " + std::to_string(framesPerSecond) + " frames per second is out of range";
        return nullptr;
    }
    std::unique_ptr<TheoraWriter> w(new TheoraWriter());
    w->file_ = file;
    w->width_ = width;
    w->height_ = height;
    Codec& c = *w->codec_;
    // The coded frame is whole macroblocks; the picture sits at its top left.
    c.info.frame_width = static_cast<ogg_uint32_t>((width + 15) & ~15);
    // Rounds up to a multiple of 16: a height of 1080 becomes 1088, while 720 stays as it is.
    c.info.frame_height = static_cast<ogg_uint32_t>((height + 15) & ~15);
    c.info.pic_width = static_cast<ogg_uint32_t>(width);
    c.info.pic_height = static_cast<ogg_uint32_t>(height);
    c.info.pic_x = 0;
    c.info.pic_y = 0;
    c.info.fps_numerator = static_cast<ogg_uint32_t>(framesPerSecond);
    c.info.fps_denominator = 1;
    c.info.aspect_numerator = 1;
    c.info.aspect_denominator = 1;
    c.info.colorspace = TH_CS_UNSPECIFIED;
    c.info.pixel_fmt = TH_PF_420;
    c.info.quality = std::clamp(quality, 0, 63);
    c.info.target_bitrate = 0;
    c.info.keyframe_granule_shift = 6;
    c.encoder = th_encode_alloc(&c.info);
    if (!c.encoder) {
        error = file.string() + ": the Theora encoder refuses these settings";
        return nullptr;
    }
    w->out_.open(file, std::ios::binary | std::ios::trunc);
    if (!w->out_) {
        error = file.string() + ": cannot be written";
        return nullptr;
    }
    ogg_stream_init(&c.stream, 0x51756172); // any serial number will do for a single track
    c.streamOpen = true;
    char tag[] = "ENCODER";
    char value[] = "quarro-clipmaker";
    th_comment_add_tag(&c.comment, tag, value);
    ogg_packet packet;
    bool first = true;
    while (th_encode_flushheader(c.encoder, &c.comment, &packet) > 0) {
        ogg_stream_packetin(&c.stream, &packet);
        // The identification header has a page of its own, as Ogg wants of the first page.
        if (first && !w->writePages(true, error)) return nullptr;
        first = false;
    }
    // Flushing the remaining headers makes the first picture start on a fresh page.
    if (!w->writePages(true, error)) return nullptr;
    const size_t lumaSize = static_cast<size_t>(c.info.frame_width) * c.info.frame_height;
    // The planes cover the coded frame and start out black, 16 for luma and 128 for chroma. Since
    // addFrame writes just the picture area, the padding stays black throughout: 8 rows of it for
    // a height of 1080.
    c.y.assign(lumaSize, 16);
    c.cb.assign(lumaSize / 4, 128);
    c.cr.assign(lumaSize / 4, 128);
    return w;
}

bool TheoraWriter::writePages(bool flush, std::string& error) {
    ogg_page page;
    // A flush forces out partly filled pages, as the headers and the end of the clip need;
    // otherwise libogg hands over a page when it has gathered enough data.
    while (flush ? ogg_stream_flush(&codec_->stream, &page) : ogg_stream_pageout(&codec_->stream, &page)) {
        out_.write(reinterpret_cast<const char*>(page.header), page.header_len);
        out_.write(reinterpret_cast<const char*>(page.body), page.body_len);
    }
    // The file stream keeps its failed state, so one check after the loop covers all the writes.
    if (!out_) {
        error = file_.string() + ": writing failed";
        return false;
    }
    return true;
}

bool TheoraWriter::encodePending(bool last, std::string& error) {
    Codec& c = *codec_;
    const int fw = static_cast<int>(c.info.frame_width), fh = static_cast<int>(c.info.frame_height);
    th_ycbcr_buffer planes;
    // The rows are packed without gaps, so each plane's stride equals its width. These sizes are
    // those of the coded frame, not of the picture.
    planes[0] = {fw, fh, fw, c.y.data()};
    planes[1] = {fw / 2, fh / 2, fw / 2, c.cb.data()};
    planes[2] = {fw / 2, fh / 2, fw / 2, c.cr.data()};
    if (th_encode_ycbcr_in(c.encoder, planes) != 0) {
        error = file_.string() + ": the encoder refused picture " + std::to_string(frames_ + 1);
        return false;
    }
    ogg_packet packet;
    // Passing 1 for the last picture lets the encoder mark its final packet as the end of the
    // stream.
    while (th_encode_packetout(c.encoder, last ? 1 : 0, &packet) > 0)
        ogg_stream_packetin(&c.stream, &packet);
    // Counts encoded pictures, so framesWritten runs one behind the pictures added until finish:
    // after three addFrame calls it gives 2.
    ++frames_;
    pending_ = false;
    return writePages(last, error);
}

bool TheoraWriter::addFrame(const std::vector<uint8_t>& rgba, std::string& error) {
    if (rgba.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4) {
        error = file_.string() + ": a picture of " + std::to_string(rgba.size()) + " bytes is not " +
                std::to_string(width_) + "x" + std::to_string(height_) + " RGBA";
        return false;
    }
    // The earlier picture must be encoded before the planes are overwritten below. If that fails,
    // the new picture is not taken in.
    if (pending_ && !encodePending(false, error)) return false;
    Codec& c = *codec_;
    const int fw = static_cast<int>(c.info.frame_width);
    // BT.601 studio range, in 16.16 fixed point; chroma from the mean of each 2×2 block.
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * width_ + x) * 4];
            // Plane rows advance by the coded width fw, whereas the source rows advance by width_.
            // White gives (56284 * 255 + 32768) >> 16 = 219, plus 16 is 235.
            c.y[static_cast<size_t>(y) * fw + x] =
                clampByte(((16829 * p[0] + 33039 * p[1] + 6416 * p[2] + 32768) >> 16) + 16);
        }
    for (int y = 0; y < height_ / 2; ++y)
        for (int x = 0; x < width_ / 2; ++x) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const uint8_t* p = &rgba[(static_cast<size_t>(2 * y + dy) * width_ + 2 * x + dx) * 4];
                    r += p[0];
                    g += p[1];
                    b += p[2];
                }
            const size_t at = static_cast<size_t>(y) * (fw / 2) + x;
            // The sums hold four pixels, hence the division by 4. The weights in each formula add
            // up to zero, so grey gives 128; a pure blue block gives a Cb of 112 + 128 = 240.
            c.cb[at] = clampByte((((-9714 * r - 19070 * g + 28784 * b) / 4 + 32768) >> 16) + 128);
            c.cr[at] = clampByte((((28784 * r - 24103 * g - 4681 * b) / 4 + 32768) >> 16) + 128);
        }
    pending_ = true;
    return true;
}

bool TheoraWriter::finish(std::string& error) {
    // After a successful addFrame there is a picture pending, so a clip without pictures stops
    // here.
    if (!pending_) {
        error = file_.string() + ": a clip needs at least one picture";
        return false;
    }
    if (!encodePending(true, error)) return false;
    // Closing writes out what the file stream still buffers, so a full disk may show up at this
    // point and not earlier.
    out_.close();
    if (!out_) {
        error = file_.string() + ": closing failed";
        return false;
    }
    return true;
}

} // namespace quarro
