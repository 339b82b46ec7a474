// The text printables of a report: labels, data-field texts, expressions and system data; and
// the shape.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "QREvaluator.h"
#include "QRPrintable.h"

namespace vela {

class TDataSet;

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
const TEnumInfo& AlignmentInfo();

// Called with the text about to be printed, which the handler may replace.
using TQRLabelOnPrintEvent = TEvent<void(TObject* Sender, std::string& Value)>;

// A printable that prints a text in its box.
//
// Print(OffsetX, OffsetY), with the box L = Size.Left + OffsetX, T = Size.Top + OffsetY,
// W = Size.Width, H = Size.Height in report units:
//  1. the text is PrintText() (the caption for a label), or what OnPrint hands back when a
//     handler is assigned and the text is not empty;
//  2. unless Transparent: FillRect of XPos(L), YPos(T), XPos(L + W), YPos(T + H) with a solid
//     brush of Color;
//  3. the text in Font, one line under the other (WordWrap breaks lines at spaces to fit
//     XSize(W); a carriage return always breaks), line i at YPos(T) + i * TextHeight; each line at
//     XPos(L) when left-justified, XPos(L + W) - its width when right-justified, and
//     XPos(L) + (XPos(L + W) - XPos(L) - its width) div 2 when centred; clipped to the box;
//  4. the flagged frame sides as pen lines along the box's edges.
// A disabled printable prints nothing at all.
class TQRCustomLabel : public TQRPrintable {
    VELA_CLASS(TQRCustomLabel)
public:
    explicit TQRCustomLabel(TComponent* AOwner);

    const std::string& Caption() const { return GetCaption(); }
    virtual const std::string& GetCaption() const { return FCaption; }
    virtual void SetCaption(const std::string& Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // Fits the width to the text when the caption or the font changes outside a production
    // (a right-justified label grows to the left).
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // A word-wrapped label grows its band downwards when its lines need more room.
    bool AutoStretch() const { return FAutoStretch; }
    void SetAutoStretch(bool Value) { FAutoStretch = Value; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    // The font's size in points; setting it to the size the font has already changes nothing.
    int FontSize() const { return Font().Size(); }
    void SetFontSize(int Value);

    TQRLabelOnPrintEvent OnPrint;

    void Print(int OffsetX, int OffsetY) override;
    TReportUnits NeededHeight() override;
    void Paint(TCanvas& Canvas) override;
    void Loaded() override;
    // Whether a band taller than the room on its page may print this label's lines in parts, a
    // part a page or column, breaking between lines: a stretching, word-wrapped label.
    virtual bool PrintsInParts() const { return FAutoStretch && FWordWrap; }

    // The lines a text is set in: broken at carriage returns (CR LF and LF as well), and with
    // WordWrap at spaces so that each line fits Width pixels on the canvas (a word that does not
    // fit alone gets a line of its own).
    static std::vector<std::string> SplitLines(const TCanvas& Canvas, const std::string& Text, int Width,
                                               bool WordWrap);

protected:
    // The text this printable prints now: the caption; the field's or the expression's text in
    // descendants.
    virtual std::string PrintText() { return Caption(); }
    // The text shown on the design surface.
    virtual std::string DesignText() const { return Caption(); }
    void FontChanged() override;
    // Stores AutoSize with no other effect (no resizing, no repaint).
    void StoreAutoSize(bool Value) { FAutoSize = Value; }
    // Sets the width to the text's (AutoSize).
    void AdjustSize();

private:
    std::string FCaption;
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = false;
    bool FAutoStretch = false;
    bool FWordWrap = true;
    int FStreamedFontSize = 0;  // a FontSize read from a form, applied once the font is the parent's
    bool FInLoaded = false;
    TReportUnits FStretchHeight = 0;  // set while its band stretches
    // Set by the band while it prints the label in parts.
    struct TPrintPart {
        bool Active = false;
        std::string Text;                  // taken once, for every part
        std::vector<std::string> Lines;    // the lines the text is set in
        std::vector<int> LineHeights;      // their heights, in pixels
        size_t First = 0, Count = 0;       // the lines of the part being printed
        TReportUnits Top = 0, Height = 0;  // the label's box in the part, from the part's top
        int FirstLineY = 0;                // pixels from the box's top to the first line
    };
    TPrintPart FPart;
    // Takes the text and sets it in lines for the parts to come (Active), or forgets them.
    void BeginParts();
    void EndParts() { FPart = TPrintPart{}; }
    // The box lines are aligned in, left and width in report units: the label's (its left at
    // Left), or with AlignToBand its band's whole width (from OffsetX).
    struct TAlignBox {
        TReportUnits Left, Width;
    };
    TAlignBox AlignBox(TReportUnits Left, int OffsetX) const;
    friend class TQRCustomBand;
};

// A label with a fixed caption.
class TQRLabel : public TQRCustomLabel {
    VELA_CLASS(TQRLabel)
public:
    explicit TQRLabel(TComponent* AOwner) : TQRCustomLabel(AOwner) {}
};

// Prints the value of a field of a data set in the current record: by Mask when set (numbers by
// FormatFloat, dates by FormatDateTime), else the field's display text. With no data set it
// prints nothing; a field name the data set does not have raises the data set's error.
class TQRDBText : public TQRCustomLabel {
    VELA_CLASS(TQRDBText)
public:
    explicit TQRDBText(TComponent* AOwner) : TQRCustomLabel(AOwner) {}

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    const std::string& DataField() const { return FDataField; }
    void SetDataField(const std::string& Value);
    const std::string& Mask() const { return FMask; }
    void SetMask(const std::string& Value);

    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    std::string PrintText() override;
    std::string DesignText() const override;

private:
    TDataSet* FDataSet = nullptr;
    std::string FDataField;
    std::string FMask;
};

// An expression of a printable over the names of the report it prints in (fields, variables,
// functions), bound to them on first use. An error result is told to the report as a warning of
// the printable.
class TQRPrintableExpression {
public:
    explicit TQRPrintableExpression(TQRPrintable& Owner) : FOwner(Owner) {}

    const std::string& Expression() const { return FExpression; }
    void SetExpression(const std::string& Value);
    // The value for the current record (never accumulates).
    TQREvResult Value();
    void Accumulate();
    // Binds the expression again (names may mean other things in a new production) and restarts
    // its aggregates.
    void Restart();
    void Reset() { FEvaluator.Reset(); }

private:
    void Bind();

    TQRPrintable& FOwner;
    std::string FExpression;
    TQREvaluator FEvaluator;
    bool FBound = false;
};

// Prints the result of an expression: an integer or floating-point result by Mask (FormatFloat;
// without a mask in its plain form), a string or an error as it is, a Boolean as True or False.
// Aggregates in the expression accumulate once per record of the report's data loop and restart
// after each print when ResetAfterPrint is True.
class TQRExpr : public TQRCustomLabel {
    VELA_CLASS(TQRExpr)
public:
    explicit TQRExpr(TComponent* AOwner);

    const std::string& Expression() const { return FExpression.Expression(); }
    void SetExpression(const std::string& Value);
    const std::string& Mask() const { return FMask; }
    void SetMask(const std::string& Value);
    bool ResetAfterPrint() const { return FResetAfterPrint; }
    void SetResetAfterPrint(bool Value) { FResetAfterPrint = Value; }

    // The expression's result for the current record. Never accumulates: two calls within one
    // print give the same result.
    TQREvResult GetValue();
    // The text a result prints as.
    std::string ResultText(const TQREvResult& Result) const;

    void Prepare() override;
    void Accumulate() override;
    void Print(int OffsetX, int OffsetY) override;

protected:
    std::string PrintText() override;
    std::string DesignText() const override { return Expression(); }

private:
    TQRPrintableExpression FExpression;
    std::string FMask;
    bool FResetAfterPrint = false;
};

enum TQRSysDataType : uint8_t {
    qrsTime,
    qrsDate,
    qrsDateTime,
    qrsPageNumber,
    qrsReportTitle,
    qrsDetailCount,
    qrsDetailNo
};
const TEnumInfo& SysDataTypeInfo();

// Prints Text followed by a datum of the production: the page number, the date or time it
// started, the report's title, the number of records or the current record number.
class TQRSysData : public TQRCustomLabel {
    VELA_CLASS(TQRSysData)
public:
    explicit TQRSysData(TComponent* AOwner);

    TQRSysDataType Data() const { return FData; }
    void SetData(TQRSysDataType Value);
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);

protected:
    std::string PrintText() override;
    std::string DesignText() const override;

private:
    TQRSysDataType FData = qrsTime;
    std::string FText;
};

enum TShapeType : uint8_t { qrsRectangle, qrsCircle, qrsVertLine, qrsHorLine, qrsTopAndBottom, qrsRightAndLeft };
const TEnumInfo& ShapeTypeInfo();

// A shape in its box, drawn with its pen (width in design pixels) and brush.
class TQRShape : public TQRPrintable {
    VELA_CLASS(TQRShape)
public:
    explicit TQRShape(TComponent* AOwner);

    TShapeType Shape() const { return FShape; }
    void SetShape(TShapeType Value);
    TPen& Pen() { return FPen; }
    const TPen& Pen() const { return FPen; }
    TBrush& Brush() { return FBrush; }
    const TBrush& Brush() const { return FBrush; }

    void Print(int OffsetX, int OffsetY) override;
    void Paint(TCanvas& Canvas) override;

private:
    // Draws the shape in Box with the pen Width pixels wide.
    void Draw(TCanvas& Canvas, const TRect& Box, int PenWidth) const;

    TShapeType FShape = qrsRectangle;
    TPen FPen;
    TBrush FBrush;
};

}  // namespace vela
