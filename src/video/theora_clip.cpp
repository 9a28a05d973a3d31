// Ogg pages into Theora packets, packets into pictures, pictures from Y'CbCr into RGBA.
#include "video/theora_clip.h"

#include <theora/theoradec.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace quarro {

namespace {

// Clips are a few hundred kilobytes; anything far beyond that is not an intro clip.
constexpr uintmax_t kMaxClipBytes = 64u * 1024u * 1024u;
// The largest picture shown, and the largest coded frame around it: the picture plus its offset (at most
// 255 pixels each way) rounded up to whole 16-pixel blocks. The decoder allocates for the frame, so the
// frame is checked before it is made.
constexpr uint32_t kMaxPicture = 4096;
constexpr uint32_t kMaxFrame = kMaxPicture + 256 + 16;

// Why the header's sizes cannot be shown ("" when they can).
std::string sizeProblem(const th_info& info, double fps) {
    const auto size = [](uint32_t w, uint32_t h) { return std::to_string(w) + "x" + std::to_string(h); };
    if (info.frame_width == 0 || info.frame_height == 0 || info.frame_width > kMaxFrame ||
        info.frame_height > kMaxFrame)
        return "a coded frame of " + size(info.frame_width, info.frame_height) + " is beyond " +
               size(kMaxFrame, kMaxFrame);
    if (info.pic_width == 0 || info.pic_height == 0 || info.pic_width > kMaxPicture || info.pic_height > kMaxPicture ||
        !(fps > 0 && fps <= 240))
        return "a picture of " + size(info.pic_width, info.pic_height) + " at " + std::to_string(fps) +
               " frames per second cannot be shown";
    if (uint64_t(info.pic_x) + info.pic_width > info.frame_width ||
        uint64_t(info.pic_y) + info.pic_height > info.frame_height)
        return "its picture (" + size(info.pic_width, info.pic_height) + " at " + std::to_string(info.pic_x) + "," +
               std::to_string(info.pic_y) + ") lies outside its frame of " + size(info.frame_width, info.frame_height);
    if (info.pixel_fmt != TH_PF_420 && info.pixel_fmt != TH_PF_422 && info.pixel_fmt != TH_PF_444)
        return "its pixel format " + std::to_string(int(info.pixel_fmt)) + " is none of 4:2:0, 4:2:2, 4:4:4";
    return "";
}

// Without the clamp an overshoot would wrap in the cast: luma 255 with neutral chroma converts to
// 278, which would come out as 22 instead of 255.
uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Every packet of the first Theora track in the file, headers included, in order.
bool theoraPackets(std::vector<uint8_t>& bytes, std::vector<std::vector<uint8_t>>& packets, th_info& info,
                   th_comment& comment, th_setup_info*& setup, std::string& why) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole file is handed to the sync layer in one write, so the page loop needs no refill
    // and ends at the first result other than 1.
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));

    ogg_stream_state stream{};
    bool haveStream = false;
    int headers = 0;
    bool failed = false;
    ogg_page page;
    while (!failed && ogg_sync_pageout(&sync, &page) == 1) {
        if (!haveStream) {
            // A track can be recognised from its opening page alone, which carries the
            // beginning-of-stream flag.
            if (!ogg_page_bos(&page)) continue;
            ogg_stream_state probe;
            ogg_stream_init(&probe, ogg_page_serialno(&page));
            ogg_stream_pagein(&probe, &page);
            ogg_packet packet;
            // A positive result means the packet was accepted as a Theora header; a track of
            // another codec fails here, and the search goes on with the next opening page.
            if (ogg_stream_packetout(&probe, &packet) == 1 &&
                th_decode_headerin(&info, &comment, &setup, &packet) > 0) {
                // The struct copy takes over the probe's buffers, so the probe is cleared just on
                // the other path and the buffers are released once, through stream, after the
                // loop.
                stream = probe;
                haveStream = true;
                headers = 1;
            } else {
                ogg_stream_clear(&probe);
            }
            continue;
        }
        // Pages of other tracks, such as sound, are told apart by their serial number and dropped.
        if (ogg_page_serialno(&page) != stream.serialno) continue;
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        int got;
        while ((got = ogg_stream_packetout(&stream, &packet)) != 0) {
            if (got < 0) continue; // a gap in the stream: the next whole packet follows
            // Theora starts with three header packets. The probe has already consumed the first,
            // so two more are read here before packets count as pictures.
            if (headers < 3) {
                if (th_decode_headerin(&info, &comment, &setup, &packet) < 0) {
                    why = "its Theora headers are damaged";
                    failed = true;
                    break;
                }
                ++headers;
                continue;
            }
            // The packet points into memory that libogg reuses, so its bytes are copied. An empty
            // packet is stored as an empty vector, since it stands for a repeated picture and must
            // keep its place in the count.
            packets.emplace_back(packet.packet, packet.packet + packet.bytes);
        }
    }
    // Both Ogg states are released before the checks below, so the error returns need no cleanup
    // of their own.
    if (haveStream) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    if (failed) return false;
    if (!haveStream) {
        why = "it is not an Ogg file with a Theora video track";
        return false;
    }
    if (headers < 3) {
        why = "its Theora headers end early";
        return false;
    }
    if (packets.empty()) {
        why = "it holds no pictures";
        return false;
    }
    return true;
}

} // namespace

// Owns libtheora's C structures, so an early return from fromBytes releases whatever was set up by
// then. The info and setup data stay for the clip's whole life because resetDecoder builds a new
// decoder from them on each rewind.
struct TheoraClip::Codec {
    th_info info{};
    th_comment comment{};
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;

    Codec() {
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~Codec() {
        if (decoder) th_decode_free(decoder);
        if (setup) th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
    }
};

TheoraClip::TheoraClip() : codec_(std::make_unique<Codec>()) {}
// Defined here, where Codec is complete, because the unique_ptr member must be able to delete it.
TheoraClip::~TheoraClip() = default;

std::unique_ptr<TheoraClip> TheoraClip::open(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    // The size is checked before reading, so an oversized file is refused without being loaded.
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = file.string() + ": cannot be read (" + ec.message() + ")";
        return nullptr;
    }
    if (size > kMaxClipBytes) {
        error = file.string() + ": " + std::to_string(size) + " bytes is too large for a clip";
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that did not open has its fail bit set without the end-of-file bit, which is the case
    // caught here.
    if (!in.good() && !in.eof()) {
        error = file.string() + ": cannot be read";
        return nullptr;
    }
    return fromBytes(std::move(bytes), file.string(), error);
}

std::unique_ptr<TheoraClip> TheoraClip::fromBytes(std::vector<uint8_t> bytes, const std::string& name,
                                                 std::string& error) {
    std::unique_ptr<TheoraClip> clip(new TheoraClip());
    clip->name_ = name;
    Codec& c = *clip->codec_;
    std::string why;
    if (!theoraPackets(bytes, clip->packets_, c.info, c.comment, c.setup, why)) {
        error = name + ": " + why;
        return nullptr;
    }
    if (c.info.fps_denominator > 0)
        clip->fps_ = static_cast<double>(c.info.fps_numerator) / static_cast<double>(c.info.fps_denominator);
    if (const std::string problem = sizeProblem(c.info, clip->fps_); !problem.empty()) {
        error = name + ": " + problem;
        return nullptr;
    }
    clip->width_ = static_cast<int>(c.info.pic_width);
    clip->height_ = static_cast<int>(c.info.pic_height);
    if (!clip->resetDecoder()) {
        error = name + ": the Theora decoder refuses its headers";
        return nullptr;
    }
    return clip;
}

// Starts over by replacing the decoder, which also drops the reference pictures that later packets
// build on. If allocation fails the decoder stays null and nextFrame returns false.
bool TheoraClip::resetDecoder() {
    if (codec_->decoder) th_decode_free(codec_->decoder);
    codec_->decoder = th_decode_alloc(&codec_->info, codec_->setup);
    next_ = 0;
    havePicture_ = false;
    return codec_->decoder != nullptr;
}

void TheoraClip::rewind() { resetDecoder(); }

bool TheoraClip::nextFrame(std::vector<uint8_t>& rgba, std::string* error) {
    // This return leaves the error text untouched, whereas the failures below fill it in.
    if (!codec_->decoder || next_ >= frameCount()) return false;
    std::vector<uint8_t>& data = packets_[static_cast<size_t>(next_)];
    ogg_packet packet{};
    packet.packet = data.data();
    packet.bytes = static_cast<long>(data.size());
    // Packet numbers count the three headers, so the first picture is packet 3.
    packet.packetno = 3 + next_;
    ogg_int64_t granule = 0;
    const int got = th_decode_packetin(codec_->decoder, &packet, &granule);
    // Advancing before the result is checked means a later call moves past a damaged picture. It
    // also makes the messages count from 1: a failure at index 0 is reported as picture 1.
    ++next_;
    if (got != 0 && got != TH_DUPFRAME) {
        if (error) *error = name_ + ": picture " + std::to_string(next_) + " is damaged";
        return false;
    }
    // A repeated picture (an empty packet) keeps what the decoder last made.
    if (got == TH_DUPFRAME && !havePicture_) {
        if (error) *error = name_ + ": its first picture is missing";
        return false;
    }
    havePicture_ = true;
    th_ycbcr_buffer planes;
    // The planes point into the decoder's own memory, so they are converted right away and not
    // kept.
    if (th_decode_ycbcr_out(codec_->decoder, planes) != 0) {
        if (error) *error = name_ + ": picture " + std::to_string(next_) + " cannot be read out";
        return false;
    }
    const th_info& info = codec_->info;
    // The chroma planes may be smaller than the luma plane (4:2:0, 4:2:2); each picture pixel reads the
    // chroma sample that covers it.
    const int xShift = planes[1].width < planes[0].width ? 1 : 0;
    // With 4:2:0 both shifts are 1, so luma row 5 reads chroma row 2; with 4:2:2 the rows match
    // and this shift is 0.
    const int yShift = planes[1].height < planes[0].height ? 1 : 0;
    rgba.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    uint8_t* out = rgba.data();
    for (int y = 0; y < height_; ++y) {
        // The planes hold the whole coded frame, so the picture offset is added to reach the
        // visible part. Chroma positions are derived from the shifted coordinate, not from x and
        // y.
        const int fy = y + static_cast<int>(info.pic_y);
        const uint8_t* luma = planes[0].data + static_cast<ptrdiff_t>(fy) * planes[0].stride;
        const uint8_t* cb = planes[1].data + static_cast<ptrdiff_t>(fy >> yShift) * planes[1].stride;
        const uint8_t* cr = planes[2].data + static_cast<ptrdiff_t>(fy >> yShift) * planes[2].stride;
        for (int x = 0; x < width_; ++x) {
            const int fx = x + static_cast<int>(info.pic_x);
            // BT.601, studio range, in 16.16 fixed point.
            const int l = (luma[fx] - 16) * 76309;
            // Chroma is centred on 128, so a grey pixel has u and v at 0 and gets three equal
            // channels: luma 16 gives 0, and luma 235 gives (219 * 76309 + 32768) >> 16 = 255.
            const int u = cb[fx >> xShift] - 128;
            const int v = cr[fx >> xShift] - 128;
            *out++ = clampByte((l + 104597 * v + 32768) >> 16);
            *out++ = clampByte((l - 25675 * u - 53279 * v + 32768) >> 16);
            *out++ = clampByte((l + 132201 * u + 32768) >> 16);
            *out++ = 255;
        }
    }
    return true;
}

} // namespace quarro
