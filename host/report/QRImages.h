// The pictures of a report: a picture held in the form or named by a file (TQRImage), and the
// picture in a blob field of the current record (TQRDBImage).
#pragma once

#include <string>
#include <vector>

#include "QRPrintable.h"

namespace vela {

class TDataSet;

// What the picture printables share: where a picture goes in the box.
//
// Print(OffsetX, OffsetY), with the box in printer pixels as other printables have it:
//  1. unless Transparent: the box filled with Color;
//  2. the picture (PictureToPrint), at its own size (its pixels at the resolution it says it was
//     made at, 96 dpi when it says none; an SVG's CSS pixels at 96), or with Stretch filling the
//     box; KeepAspectRatio keeps its proportions, the largest size that fits the box when
//     stretched and shrunk to fit when it is larger than the box otherwise; with Center in the
//     middle of the box, else at its top left; clipped to the box;
//  3. the flagged frame sides.
// No picture (an empty one, a null field) prints the box without one. A picture that cannot be
// decoded prints the box with a grey outline in its place, and the report warns naming the
// component and what is wrong.
class TQRCustomImage : public TQRPrintable {
    VELA_CLASS(TQRCustomImage)
public:
    explicit TQRCustomImage(TComponent* AOwner);

    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    bool KeepAspectRatio() const { return FKeepAspectRatio; }
    void SetKeepAspectRatio(bool Value);

    void Print(int OffsetX, int OffsetY) override;
    void Paint(TCanvas& Canvas) override;

    // Where a picture of Width x Height pixels at PictureDpi (0: 96) goes in Box when drawn at Dpi,
    // by Stretch, Center and KeepAspectRatio.
    TRect PictureRect(const TRect& Box, int Dpi, int Width, int Height, int PictureDpi) const;

protected:
    // The picture to print for the current record; an empty picture for none. May warn (a file
    // that cannot be read) and return an empty one.
    virtual TPicture PictureToPrint() = 0;
    // The picture shown on the design surface (an empty one: the component's name is shown).
    virtual TPicture DesignPicture() const { return TPicture(); }
    // The words a warning about an undecodable picture starts with ("the picture", "the picture in
    // field 'Photo'").
    virtual std::string PictureWhat() const { return "the picture"; }

private:
    void Draw(TCanvas& Canvas, const TRect& Box, int Dpi, const TPicture& Picture) const;

    bool FStretch = false;
    bool FCenter = false;
    bool FKeepAspectRatio = true;
};

// A picture of the form: Picture holds the data of a PNG, JPEG or SVG file (streamed as binary
// data, written back byte for byte), or PictureFile names a file read at the start of each
// production (a relative name from the working directory). PictureFile wins when both are set.
class TQRImage : public TQRCustomImage {
    VELA_CLASS(TQRImage)
public:
    explicit TQRImage(TComponent* AOwner) : TQRCustomImage(AOwner) {}

    const TPicture& Picture() const { return FPicture; }
    void SetPicture(const TPicture& Value);
    // The picture's data as the form holds it.
    std::vector<uint8_t> PictureData() const;
    void SetPictureData(const std::vector<uint8_t>& Value);
    const std::string& PictureFile() const { return FPictureFile; }
    void SetPictureFile(const std::string& Value);

    void Prepare() override;
    void Unprepare() override;

protected:
    TPicture PictureToPrint() override;
    TPicture DesignPicture() const override;
    std::string PictureWhat() const override;

private:
    TPicture FPicture;
    std::string FPictureFile;
    TPicture FFilePicture;  // read from PictureFile for a production
};

// The picture in a blob field of the current record (PNG, JPEG or SVG data). With no data set it
// prints nothing; a field name the data set does not have raises the data set's error.
class TQRDBImage : public TQRCustomImage {
    VELA_CLASS(TQRDBImage)
public:
    explicit TQRDBImage(TComponent* AOwner) : TQRCustomImage(AOwner) {}

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    const std::string& DataField() const { return FDataField; }
    void SetDataField(const std::string& Value);

    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Unprepare() override;

protected:
    TPicture PictureToPrint() override;
    std::string PictureWhat() const override;

private:
    TDataSet* FDataSet = nullptr;
    std::string FDataField;
    TPicture FLast;  // the last record's picture: the same bytes again are not decoded again
};

}  // namespace vela
