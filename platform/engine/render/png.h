#pragma once
// Frames to files and back: PNG encoding (stb_image_write), written
// atomically, and scaling a picture to another size.

#include <filesystem>
#include <string>

#include "platform/engine/render/renderer.h"

namespace engine::render {

// The image as PNG bytes (RGBA, 8 bits a channel); empty when it cannot be encoded.
std::string EncodePng(const Image& image);
// Writes the image as a PNG file, atomically; false when it cannot be written.
bool WritePng(const std::filesystem::path& file, const Image& image);
// The image at another size: each target pixel is the area average of the
// source pixels it covers (so shrinking keeps detail evenly), sizes below 1 taken as 1.
Image Scaled(const Image& source, int width, int height);

}  // namespace engine::render
