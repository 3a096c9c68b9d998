/*
 * Writes frames as PNG to a file or a byte vector, and reads PNG files back into frames. Both
 * writers fill a Sink with their destination and hand it to Encode, whose libpng callbacks deliver
 * the bytes and record any error text there. Failures return false, with the message passed on if
 * the caller gave a string. Reading goes through libpng's simplified png_image interface instead,
 * so it needs no jump handling.
 */
#include "render/Png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace render {
namespace {

void SetError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

// Where the encoder's bytes go, and what went wrong (libpng reports by a long jump).
struct Sink {
    std::vector<std::uint8_t>* memory = nullptr;
    std::FILE* file = nullptr;
    // Fixed storage: recording an error allocates nothing, and text beyond 199 characters is cut.
    char message[200] = "";
};

// libpng requires its error handler not to return. The text is copied into the sink first, then
// the jump lands at the setjmp in Encode.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (sink->memory) {
        sink->memory->insert(sink->memory->end(), data, data + size);
    } else if (std::fwrite(data, 1, size, sink->file) != size) {
        png_error(png, std::strerror(errno));
    }
}

void OnFlush(png_structp) {}

// One pass of the encoder over the frame; false with sink.message set on failure.
bool Encode(const Frame& frame, Sink& sink, PngSpeed speed) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    if (!png) {
        std::snprintf(sink.message, sizeof sink.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // A null info short-circuits before setjmp; otherwise any later libpng error resumes here with
    // a nonzero result. The jump runs no destructors, so locals below must not own anything.
    if (!info || setjmp(png_jmpbuf(png))) {
        if (!info) std::snprintf(sink.message, sizeof sink.message, "out of memory");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, OnWrite, OnFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width()), static_cast<png_uint_32>(frame.height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (speed == PngSpeed::Fast) {
        // A frame is mostly long runs of one colour, which deflate finds unfiltered: row filters
        // cost more time than they save bytes here (measured: level 2 unfiltered was quickest
        // of levels 1-3 with and without the Sub filter, and as small).
        png_set_compression_level(png, 2);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_write_info(png, info);
    if (frame.order() == PixelOrder::Bgra) png_set_bgr(png);  // the file's pixels are RGBA all the same
    // Rows are packed without padding, four bytes a pixel: at width 100, row 3 starts at byte
    // 1200. Widening before the multiplication keeps the product out of int.
    const std::size_t stride = static_cast<std::size_t>(frame.width()) * 4;
    for (int y = 0; y < frame.height(); ++y) {
        png_write_row(png, const_cast<png_bytep>(frame.bytes() + stride * static_cast<std::size_t>(y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const Frame& frame, const std::string& path, std::string* error, PngSpeed speed) {
    if (frame.empty()) {
        SetError(error, "cannot write " + path + ": the frame is empty");
        return false;
    }
    Sink sink;
    sink.file = std::fopen(path.c_str(), "wb");
    if (!sink.file) {
        SetError(error, "cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    bool ok = Encode(frame, sink, speed);
    // The close comes first in the test so that it happens even after a failed encode. It also
    // flushes buffered bytes, so a full disk may show up only here; an earlier encoder message is
    // kept.
    if (std::fclose(sink.file) != 0 && ok) {
        std::snprintf(sink.message, sizeof sink.message, "%s", std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        SetError(error, "cannot write " + path + ": " + sink.message);
        std::remove(path.c_str());  // no half-written frame is left behind
    }
    return ok;
}

bool EncodePng(const Frame& frame, std::vector<std::uint8_t>& out, std::string* error, PngSpeed speed) {
    // Cleared before the empty check, so every false return leaves out empty.
    out.clear();
    if (frame.empty()) {
        SetError(error, "cannot encode an empty frame");
        return false;
    }
    Sink sink;
    sink.memory = &out;
    if (!Encode(frame, sink, speed)) {
        SetError(error, std::string("cannot encode the frame: ") + sink.message);
        out.clear();
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Frame& frame, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        SetError(error, "cannot read " + path + ": " + image.message);
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    // Checked before the casts to int and before the pixels are allocated, since the header alone
    // sets these sizes.
    if (image.width > static_cast<png_uint_32>(Frame::kMaxSide) || image.height > static_cast<png_uint_32>(Frame::kMaxSide)) {
        SetError(error, "cannot read " + path + ": " + std::to_string(image.width) + " x " +
                            std::to_string(image.height) + " is too large");
        png_image_free(&image);
        return false;
    }
    Frame decoded(static_cast<int>(image.width), static_cast<int>(image.height));
    // A row stride of 0 means tightly packed rows. Success releases libpng's state, so only the
    // failure paths free the image.
    if (decoded.empty() || !png_image_finish_read(&image, nullptr, decoded.bytes(), 0, nullptr)) {
        SetError(error, "cannot read " + path + ": " + (decoded.empty() ? "it has no pixels" : image.message));
        png_image_free(&image);
        return false;
    }
    // Replaced only after a complete decode, so a damaged file leaves the caller's frame alone.
    frame = std::move(decoded);
    return true;
}

}  // namespace render
