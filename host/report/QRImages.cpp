/*
 * Lays out, draws and prints picture printables. PictureRect turns a picture's pixel size and
 * resolution into a rectangle inside the box, using the Stretch, KeepAspectRatio and Center flags.
 * Draw fills the background, then either draws the picture clipped to the box or outlines where an
 * undecodable one would be. Print asks the subclass for PictureToPrint on each record and draws at
 * printer resolution, while Paint draws DesignPicture at 96 dpi on the design surface. TQRImage
 * picks between its held picture and a file it reads in Prepare and drops in Unprepare. TQRDBImage
 * reads the blob field's bytes per record and keeps the last picture so repeated bytes reuse it.
 */
#include "QRImages.h"

#include <algorithm>
#include <cmath>

#include "DB.h"
#include "QRPrinter.h"
#include "QRReport.h"

namespace vela {

// ---- TQRCustomImage -------------------------------------------------------------------------

const TClassInfo& TQRCustomImage::StaticClass()
{
    using T = TQRCustomImage;
    // The true given for KeepAspectRatio matches FKeepAspectRatio's initial value; Center and
    // Stretch start false, like their fields.
    static const TClassInfo Info = TClassBuilder<T>("TQRCustomImage", &TQRPrintable::StaticClass())
                                       .Bool("Center", &T::Center, &T::SetCenter)
                                       .Bool("KeepAspectRatio", &T::KeepAspectRatio, &T::SetKeepAspectRatio, true)
                                       .Bool("Stretch", &T::Stretch, &T::SetStretch);
    return Info;
}

TQRCustomImage::TQRCustomImage(TComponent* AOwner) : TQRPrintable(AOwner) {}

void TQRCustomImage::SetStretch(bool Value)
{
    // Setting the value a property already has returns early, so it causes no repaint; the other
    // setters here follow the same pattern.
    if (Value == FStretch) return;
    FStretch = Value;
    Invalidate();
}

void TQRCustomImage::SetCenter(bool Value)
{
    if (Value == FCenter) return;
    FCenter = Value;
    Invalidate();
}

void TQRCustomImage::SetKeepAspectRatio(bool Value)
{
    if (Value == FKeepAspectRatio) return;
    FKeepAspectRatio = Value;
    Invalidate();
}

// Example: a 600x400 box at Dpi 300, with a 200x100 picture whose PictureDpi is 0 (taken as 96).
// Scale is 300/96 = 3.125, which gives 625x312.5. With no Stretch but KeepAspectRatio, the picture
// is too wide, so K = min(600/625, 400/312.5) = 0.96 and the size becomes 600x300. With Center the
// top is Box.Top + 50.
TRect TQRCustomImage::PictureRect(const TRect& Box, int Dpi, int Width, int Height, int PictureDpi) const
{
    const double BoxW = Box.Width(), BoxH = Box.Height();
    const double Scale = static_cast<double>(Dpi) / (PictureDpi > 0 ? PictureDpi : 96);
    double W = Width * Scale, H = Height * Scale;
    // A picture with no size, or a box with no area, gives an empty rectangle, so StretchDraw
    // draws into nothing.
    if (W <= 0 || H <= 0 || BoxW <= 0 || BoxH <= 0) return TRect{};
    // Stretch without KeepAspectRatio fills the box and distorts the picture. Stretch with
    // KeepAspectRatio scales up or down to the largest size that fits. KeepAspectRatio alone only
    // shrinks an oversized picture. With neither flag the natural size stays and the clip cuts off
    // the excess.
    if (FStretch && !FKeepAspectRatio) {
        W = BoxW;
        H = BoxH;
    } else if (FStretch || (FKeepAspectRatio && (W > BoxW || H > BoxH))) {
        const double K = std::min(BoxW / W, BoxH / H);
        W *= K;
        H *= K;
    }
    // Rounding can reach 0 for a tiny picture, so each side is held at one pixel at least.
    const int PW = std::max(1, static_cast<int>(std::lround(W))), PH = std::max(1, static_cast<int>(std::lround(H)));
    // When a picture is larger than the box and keeps its size, (BoxW - PW) / 2 is negative. The
    // picture then overhangs both sides equally and the clip trims it.
    const int L = FCenter ? Box.Left + static_cast<int>(std::lround((BoxW - PW) / 2)) : Box.Left;
    const int T = FCenter ? Box.Top + static_cast<int>(std::lround((BoxH - PH) / 2)) : Box.Top;
    return Bounds(L, T, PW, PH);
}

void TQRCustomImage::Draw(TCanvas& C, const TRect& Box, int Dpi, const TPicture& Picture) const
{
    PaintBackground(C, Box);
    if (Picture.Valid()) {
        // The box is intersected with any clip already set, so an enclosing clip still holds. That
        // clip is restored afterwards, or the clip is removed when there was none.
        const bool WasClipped = C.HasClipRect();
        const TRect OldClip = C.ClipRect();
        C.SetClipRect(WasClipped ? IntersectRect(OldClip, Box) : Box);
        C.StretchDraw(PictureRect(Box, Dpi, Picture.Width(), Picture.Height(), Picture.Dpi()), Picture);
        if (WasClipped)
            C.SetClipRect(OldClip);
        else
            C.ResetClipRect();
    } else if (!Picture.Empty()) {
        // Where the picture would be.
        C.Pen().SetColor(clSilver);
        C.Pen().SetStyle(psSolid);
        C.Pen().SetWidth(1);
        C.Brush().SetStyle(bsClear);
        C.Rectangle(Box);
    }
}

void TQRCustomImage::Print(int OffsetX, int OffsetY)
{
    TQRPrinter* P = QRPrinter();
    if (!P || !Enabled()) return;
    const TPicture Picture = PictureToPrint();
    // Only a picture that has data but cannot be decoded warns; an empty picture, such as a null
    // field, prints the background silently.
    if (!Picture.Empty() && !Picture.Valid())
        if (TCustomQuickRep* Report = ParentReport())
            Report->Warning(*this, PictureWhat() + " cannot be printed: " + Picture.Error());
    const TRect Box = PrintBox(OffsetX, OffsetY, Size().Height());
    Draw(*P->Canvas(), Box, P->Resolution(), Picture);
    // The frame sides are painted after the picture, so they lie on top of it.
    Frame().PaintSides(*P->Canvas(), Box, P->Resolution());
}

void TQRCustomImage::Paint(TCanvas& Canvas)
{
    const TRect Box = Rect(0, 0, Width(), Height());
    const TPicture Picture = DesignPicture();
    // The design surface is drawn at 96 dpi, the same resolution Paint uses for the frame sides.
    Draw(Canvas, Box, 96, Picture);
    if (Picture.Empty()) {
        // An outline and the component's name, where the picture will be.
        Canvas.Pen().SetColor(clGray);
        Canvas.Pen().SetStyle(psDot);
        Canvas.Pen().SetWidth(1);
        Canvas.Brush().SetStyle(bsClear);
        Canvas.Rectangle(Box);
        Canvas.SetFont(Font());
        Canvas.TextRect(Box, 2, 2, Name());
    }
    Frame().PaintSides(Canvas, Box, 96);
}

// ---- TQRImage -------------------------------------------------------------------------------

const TClassInfo& TQRImage::StaticClass()
{
    using T = TQRImage;
    static const TClassInfo Info = TClassBuilder<T>("TQRImage", &TQRCustomImage::StaticClass())
                                       .Creatable()
                                       .Binary("Picture", &T::PictureData, &T::SetPictureData)
                                       .Str("PictureFile", &T::PictureFile, &T::SetPictureFile);
    return Info;
}

void TQRImage::SetPicture(const TPicture& Value)
{
    // Unlike the other setters, this always repaints, even when given the same picture.
    FPicture = Value;
    Invalidate();
}

std::vector<uint8_t> TQRImage::PictureData() const
{
    const std::string& B = FPicture.Bytes();
    // The bytes are copied out as they are, so streaming the form writes back exactly what
    // SetPictureData received.
    return std::vector<uint8_t>(B.begin(), B.end());
}

void TQRImage::SetPictureData(const std::vector<uint8_t>& Value)
{
    FPicture.SetBytes(std::string_view(reinterpret_cast<const char*>(Value.data()), Value.size()));
    Invalidate();
}

void TQRImage::SetPictureFile(const std::string& Value)
{
    if (Value == FPictureFile) return;
    FPictureFile = Value;
    Invalidate();
}

void TQRImage::Prepare()
{
    TQRCustomImage::Prepare();
    // Clearing first means that when PictureFile is now empty, or fails to load, no picture from
    // an earlier production remains.
    FFilePicture.Clear();
    if (FPictureFile.empty()) return;
    try {
        FFilePicture.LoadFromFile(FPictureFile);
    } catch (const EInvalidGraphicOperation& E) {
        if (TCustomQuickRep* Report = ParentReport()) Report->Warning(*this, E.Message());
    }
}

void TQRImage::Unprepare()
{
    FFilePicture.Clear();
    TQRCustomImage::Unprepare();
}

// Returns a copy: the file picture read in Prepare when PictureFile is set, otherwise the held
// picture.
TPicture TQRImage::PictureToPrint() { return FPictureFile.empty() ? FPicture : FFilePicture; }

TPicture TQRImage::DesignPicture() const
{
    // The file is read again on every design paint. A failure leaves P empty, so Paint draws the
    // dotted outline and the name.
    if (FPictureFile.empty()) return FPicture;
    TPicture P;
    try {
        P.LoadFromFile(FPictureFile);
    } catch (const EInvalidGraphicOperation&) {
        // The design surface shows the outline instead.
    }
    return P;
}

std::string TQRImage::PictureWhat() const
{
    return FPictureFile.empty() ? "the picture" : "the picture file \"" + FPictureFile + "\"";
}

// ---- TQRDBImage -----------------------------------------------------------------------------

const TClassInfo& TQRDBImage::StaticClass()
{
    using T = TQRDBImage;
    static const TClassInfo Info = TClassBuilder<T>("TQRDBImage", &TQRCustomImage::StaticClass())
                                       .Creatable()
                                       .Ref<TDataSet>("DataSet", &T::DataSet, &T::SetDataSet)
                                       .Str("DataField", &T::DataField, &T::SetDataField);
    return Info;
}

void TQRDBImage::SetDataSet(TDataSet* Value)
{
    if (Value == FDataSet) return;
    SetReference(FDataSet, Value);
    Invalidate();
}

void TQRDBImage::SetDataField(const std::string& Value)
{
    if (Value == FDataField) return;
    FDataField = Value;
    Invalidate();
}

void TQRDBImage::Notification(TComponent* AComponent, TOperation Operation)
{
    TQRCustomImage::Notification(AComponent, Operation);
    // Clearing the pointer when the data set is removed keeps a later print from reaching a
    // destroyed data set.
    if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

void TQRDBImage::Unprepare()
{
    FLast.Clear();
    TQRCustomImage::Unprepare();
}

TPicture TQRDBImage::PictureToPrint()
{
    // Without a data set each print warns again and returns an empty picture, so the box prints
    // with only its background and frame.
    if (!FDataSet) {
        if (TCustomQuickRep* Report = ParentReport())
            Report->Warning(*this, "a data-field picture with no DataSet prints nothing");
        return TPicture();
    }
    const TField* F = FDataSet->FieldByName(FDataField);
    // A null field means no picture; FLast is left untouched for the next record.
    if (F->IsNull()) return TPicture();
    const std::string Bytes = F->AsString();
    // The picture's bytes are replaced only when they differ from the last record's. Equal bytes
    // return the same FLast, so it is not decoded again.
    if (Bytes != FLast.Bytes()) FLast.SetBytes(Bytes);
    return FLast;
}

std::string TQRDBImage::PictureWhat() const { return "the picture in field '" + FDataField + "'"; }

}  // namespace vela
