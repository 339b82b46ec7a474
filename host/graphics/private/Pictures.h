// Pictures for the outputs of recorded pages: decoded images (cached), drawing onto a painter, and
// what the PDF writer needs to pass a JPEG through as it is.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <string_view>

#include "Graphics.h"

namespace vela::graphics_detail {

// The picture's bytes for Qt (copied).
QByteArray PictureBytes(const TPictureData& Picture);

// The picture decoded to an image; an SVG rendered at Size (its own size when Size is empty).
// Decoded images are kept for the last few pictures asked for, so a logo on every page is decoded
// once. A null image when the picture cannot be decoded.
QImage PictureImage(const TPictureData& Picture, QSize Size = QSize());

// Draws the picture scaled into Target: an SVG as vectors, other pictures as their image
// (smoothly scaled). Draws nothing for a picture that cannot be decoded.
void DrawPicture(QPainter& Painter, const QRectF& Target, const TPictureData& Picture);

// What the start-of-frame segment of JPEG data says; Components 0 when the data holds none.
struct TJpegFrame {
    int Width = 0;
    int Height = 0;
    int Components = 0;
    int BitsPerComponent = 0;
};
TJpegFrame ReadJpegFrame(std::string_view Data);

}  // namespace vela::graphics_detail
