#include "render/Png.h"

#include <png.h>

#include <cstring>

namespace render {
namespace {

void SetError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

png_image Describe(const Frame& frame) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width());
    image.height = static_cast<png_uint_32>(frame.height());
    image.format = PNG_FORMAT_RGBA;
    image.flags = PNG_IMAGE_FLAG_FAST;  // frames are written often (headless runs); size matters less
    return image;
}

}  // namespace

bool WritePng(const Frame& frame, const std::string& path, std::string* error) {
    if (frame.empty()) {
        SetError(error, "cannot write " + path + ": the frame is empty");
        return false;
    }
    png_image image = Describe(frame);
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, frame.bytes(), 0, nullptr);
    if (!ok) {
        SetError(error, "cannot write " + path + ": " + image.message);
        png_image_free(&image);
        return false;
    }
    return true;
}

bool EncodePng(const Frame& frame, std::vector<std::uint8_t>& out, std::string* error) {
    if (frame.empty()) {
        SetError(error, "cannot encode an empty frame");
        return false;
    }
    png_image image = Describe(frame);
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, frame.bytes(), 0, nullptr)) {
        SetError(error, std::string("cannot encode the frame: ") + image.message);
        png_image_free(&image);
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, frame.bytes(), 0, nullptr)) {
        SetError(error, std::string("cannot encode the frame: ") + image.message);
        png_image_free(&image);
        out.clear();
        return false;
    }
    out.resize(size);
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
    if (image.width > static_cast<png_uint_32>(Frame::kMaxSide) || image.height > static_cast<png_uint_32>(Frame::kMaxSide)) {
        SetError(error, "cannot read " + path + ": " + std::to_string(image.width) + " x " +
                            std::to_string(image.height) + " is too large");
        png_image_free(&image);
        return false;
    }
    Frame decoded(static_cast<int>(image.width), static_cast<int>(image.height));
    if (decoded.empty() || !png_image_finish_read(&image, nullptr, decoded.bytes(), 0, nullptr)) {
        SetError(error, "cannot read " + path + ": " + (decoded.empty() ? "it has no pixels" : image.message));
        png_image_free(&image);
        return false;
    }
    frame = std::move(decoded);
    return true;
}

}  // namespace render
