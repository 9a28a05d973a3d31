// PNG output through libpng.
#include "platform/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quarro {

namespace {
// unique_ptr calls this only for a non-null pointer, so a failed fopen does not reach fclose. The
// result of fclose is dropped here, which is why writePng flushes and checks the stream while it
// is still open.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports errors by longjmp; only plain data lives in the frames it jumps over.
struct PngFailure {
    // Longer messages are cut by snprintf to 255 characters plus the terminator.
    char message[256];
};

void onPngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    // libpng requires that its error handler does not return. The jump lands at the setjmp in
    // encode, which then sees a nonzero value and returns false.
    png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

bool encode(png_structp png, png_infop info, std::FILE* out, int width, int height, const uint8_t* rgba) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Four bytes per pixel with no padding between rows: at width 3 a row takes 12 bytes and row 2
    // starts at byte 24.
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) png_write_row(png, rgba + stride * static_cast<size_t>(y));
    png_write_end(png, nullptr);
    return true;
}
} // namespace

bool writePng(const std::string& file, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
    // The sign tests come first, so a negative size is not turned into a huge one by the casts. A
    // 2x2 image must bring exactly 16 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "cannot write " + file + ": the image is " + std::to_string(width) + "x" + std::to_string(height) +
                " with " + std::to_string(rgba.size()) + " bytes of pixels";
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
    if (!out) {
        error = "cannot open " + file + " for writing: " + std::strerror(errno);
        return false;
    }
    PngFailure failure{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Reached with png null or with only the info struct missing; libpng accepts a pointer to
        // a null struct here.
        png_destroy_write_struct(&png, nullptr);
        error = "cannot write " + file + ": out of memory";
        return false;
    }
    bool ok = encode(png, info, out.get(), width, height, rgba.data());
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        error = "cannot write " + file + ": " + failure.message;
    } else if (std::fflush(out.get()) != 0 || std::ferror(out.get())) {
        error = "cannot write " + file + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

} // namespace quarro
