// PNG files from page images, written by the graphics layer itself: the smallest pixel format the
// page allows (8-bit grey, a palette, or RGB), compressed by libdeflate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vela::graphics_detail {

// An image to encode: Height rows of Width pixels, Stride bytes apart; each pixel one grey byte
// (Grey) or a 32-bit 0xffRRGGBB word (as Qt's RGB32 images hold them).
struct TPngImage {
    const uint8_t* Bits = nullptr;
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    bool Grey = false;
    int Dpi = 96;
};

// Working memory kept from one image to the next (pages of one size need it once).
class TPngEncoder {
public:
    TPngEncoder();
    ~TPngEncoder();
    TPngEncoder(const TPngEncoder&) = delete;
    TPngEncoder& operator=(const TPngEncoder&) = delete;

    // The PNG file of the image. An RGB image whose pixels are all grey is written as 8-bit grey,
    // one of at most 256 colours with a palette, any other as 24-bit RGB.
    const std::string& Encode(const TPngImage& Image);

private:
    struct TState;
    std::unique_ptr<TState> F;
};

}  // namespace vela::graphics_detail
