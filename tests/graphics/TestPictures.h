// Picture files made for tests.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <string>

#include "GraphicsQt.h"

namespace vela {

// The bytes of a picture file of W x H pixels of one colour (half transparent when Alpha), in a
// format Qt writes ("PNG", "JPEG"), saying the resolution Dpi when it is given.
inline std::string EncodedPicture(const char* Format, int W, int H, QColor Color, int Dpi = 0, bool Alpha = false)
{
    graphics_qt::EnsureGuiApplication();
    QImage Image(W, H, Alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (Alpha) Color.setAlpha(128);
    Image.fill(Color);
    if (Dpi > 0) {
        Image.setDotsPerMeterX(static_cast<int>(Dpi / 0.0254 + 0.5));
        Image.setDotsPerMeterY(static_cast<int>(Dpi / 0.0254 + 0.5));
    }
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, Format, 95);
    return Bytes.toStdString();
}

}  // namespace vela
