// The PNG encoder: the pixel format each kind of page gets, and pixels that read back exactly.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "PngEncoder.h"

using namespace vela;
using namespace vela::graphics_detail;

namespace {

QImage Decode(const std::string& Png)
{
    QImage I;
    EXPECT_TRUE(I.loadFromData(reinterpret_cast<const uchar*>(Png.data()), static_cast<int>(Png.size()), "PNG"));
    return I;
}

// The colour type byte of the IHDR chunk: 0 grey, 2 RGB, 3 palette.
int ColourType(const std::string& Png) { return static_cast<unsigned char>(Png.at(25)); }

bool SamePixels(const QImage& A, const QImage& B)
{
    if (A.size() != B.size()) return false;
    for (int Y = 0; Y < A.height(); ++Y)
        for (int X = 0; X < A.width(); ++X)
            if (A.pixel(X, Y) != B.pixel(X, Y)) return false;
    return true;
}

TPngImage Of(const QImage& I, int Dpi = 300)
{
    return TPngImage{I.constBits(),
                     I.width(),
                     I.height(),
                     static_cast<int>(I.bytesPerLine()),
                     I.format() == QImage::Format_Grayscale8,
                     Dpi};
}

TEST(PngEncoder, EachPageGetsTheSmallestFormatThatHoldsItsPixels)
{
    struct TCase {
        const char* What;
        QImage::Format Format;
        int Colours;  // distinct colours drawn, besides white paper
        bool Grey;
        int Type;
    };
    const TCase Cases[] = {
        {"drawn on a grey image", QImage::Format_Grayscale8, 0, true, 0},
        {"black and greys on RGB", QImage::Format_RGB32, 200, true, 0},
        {"a few colours", QImage::Format_RGB32, 3, false, 3},
        {"254 colours, black and paper", QImage::Format_RGB32, 254, false, 3},
        {"255 colours, black and paper", QImage::Format_RGB32, 255, false, 2},
        {"a photo's worth", QImage::Format_RGB32, 5000, false, 2},
    };
    TPngEncoder Encoder;  // one encoder for all: its buffers carry over
    for (const TCase& C : Cases) {
        QImage I(301, 97, C.Format);  // odd sizes: rows are padded in memory
        I.fill(Qt::white);
        QPainter P(&I);
        P.fillRect(QRect(10, 10, 120, 2), Qt::black);  // a rule
        for (int K = 1; K <= C.Colours; ++K) {
            // distinct, and neither black nor white
            const QColor Colour = C.Grey ? QColor(K % 254 + 1, K % 254 + 1, K % 254 + 1)
                                         : QColor((K * 7) % 256, (K * 13 + K / 251) % 256, K % 251);
            P.fillRect(QRect((K * 3) % 300, 60 + K % 30, 1, 1), Colour);
        }
        P.end();
        const std::string Png = Encoder.Encode(Of(I));
        EXPECT_EQ(ColourType(Png), C.Type) << C.What;
        EXPECT_TRUE(
            SamePixels(Decode(Png).convertToFormat(QImage::Format_RGB32), I.convertToFormat(QImage::Format_RGB32)))
            << C.What;
    }
}

TEST(PngEncoder, ResolutionIsStoredAndLargeRowsRoundTrip)
{
    QImage I(4961, 40, QImage::Format_Grayscale8);  // a row of an A4 page at 600 dpi
    for (int Y = 0; Y < I.height(); ++Y)
        for (int X = 0; X < I.width(); ++X) I.scanLine(Y)[X] = static_cast<uchar>((X * 31 + Y * 17) & 0xFF);
    TPngEncoder Encoder;
    const QImage Back = Decode(Encoder.Encode(Of(I, 600)));
    EXPECT_EQ(Back.dotsPerMeterX(), 23622);  // 600 dpi
    EXPECT_EQ(Back.dotsPerMeterY(), 23622);
    EXPECT_TRUE(SamePixels(Back.convertToFormat(QImage::Format_Grayscale8), I));
}

}  // namespace
