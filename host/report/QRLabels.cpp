/*
 * Registers the label enumerations and classes, and implements text and shape printables.
 * TQRCustomLabel auto-sizes at design time and splits text into lines at hard breaks and,
 * optionally, by word wrap. It paints at 96 dpi and prints at printer resolution; after BeginParts
 * fills FPart, Print uses its stored lines and range instead of recomputing the text. Subclasses
 * supply the text. TQRLabel has a fixed caption, TQRDBText formats a field, TQRSysData gives
 * production facts, and TQRExpr evaluates an expression through TQRPrintableExpression. That
 * object binds lazily to the report's name resolver, is restarted in Prepare, accumulated per
 * record and, with ResetAfterPrint, reset after each print. TQRShape draws with its own pen,
 * scaling the pen width from 96 dpi to the printer's resolution.
 */
#include "QRLabels.h"

#include <algorithm>

#include "DB.h"
#include "DateUtils.h"
#include "QRPrinter.h"
#include "QRReport.h"

namespace vela {

// ---- enumerations ---------------------------------------------------------------------------

const TEnumInfo& AlignmentInfo()
{
    // The names are listed in the enumeration's value order, so a name's position is its value.
    static const TEnumInfo Info{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
    return Info;
}

const TEnumInfo& SysDataTypeInfo()
{
    // This order must match the Names array in TQRSysData::DesignText, which is indexed by FData.
    static const TEnumInfo Info{
        "TQRSysDataType",
        {"qrsTime", "qrsDate", "qrsDateTime", "qrsPageNumber", "qrsReportTitle", "qrsDetailCount", "qrsDetailNo"}};
    return Info;
}

const TEnumInfo& ShapeTypeInfo()
{
    static const TEnumInfo Info{
        "TShapeType", {"qrsRectangle", "qrsCircle", "qrsVertLine", "qrsHorLine", "qrsTopAndBottom", "qrsRightAndLeft"}};
    return Info;
}

// ---- TQRCustomLabel -------------------------------------------------------------------------

const TClassInfo& TQRCustomLabel::StaticClass()
{
    using T = TQRCustomLabel;
    static const TClassInfo Info =
        TClassBuilder<T>("TQRCustomLabel", &TQRPrintable::StaticClass())
            .Enum<TAlignment>("Alignment", AlignmentInfo(), &T::Alignment, &T::SetAlignment, taLeftJustify)
            .Bool("AutoSize", &T::AutoSize, &T::SetAutoSize)
            .Int("FontSize", &T::FontSize, &T::SetFontSize)
            .NoDefault()
            // A font given by its cell height (a positive Font.Height) has no size in points of its
            // own: Font.Height says it all, and a negative FontSize would not read back.
            .StoredIf([](const T& L) { return L.FontSize() > 0; },
                      "when positive (not for a font given by its cell height, a positive Font.Height)")
            .Event("OnPrint", &T::OnPrint);
    return Info;
}

TQRCustomLabel::TQRCustomLabel(TComponent* AOwner) : TQRPrintable(AOwner) {}

void TQRCustomLabel::SetCaption(const std::string& Value)
{
    if (Value == FCaption) return;
    FCaption = Value;
    AdjustSize();
    Invalidate();
}

void TQRCustomLabel::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment) return;
    FAlignment = Value;
    Invalidate();
}

void TQRCustomLabel::SetAutoSize(bool Value)
{
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    AdjustSize();
    Invalidate();
}

void TQRCustomLabel::SetWordWrap(bool Value)
{
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    Invalidate();
}

void TQRCustomLabel::SetFontSize(int Value)
{
    // A zero or negative size throws, for example "A font size must be positive (-12)". While a
    // form is being read the value is held in FStreamedFontSize for Loaded to apply. Otherwise the
    // font is changed only when the size differs, which avoids a FontChanged and AdjustSize for no
    // change.
    if (Value <= 0) throw EConvertError("A font size must be positive (" + IntToStr(Value) + ")");
    // While a form is read the font is not yet its parent's: compare once it is.
    if (HasState(csLoading))
        FStreamedFontSize = Value;
    else if (Value != Font().Size())
        Font().SetSize(Value);
}

// FInLoaded makes AdjustSize do nothing both during the inherited Loaded and while the streamed
// size is applied. It is cleared on both the normal path and the exception path, and the exception
// is rethrown.
void TQRCustomLabel::Loaded()
{
    // The stored bounds are the designer's: taking the parent's font now resizes nothing.
    FInLoaded = true;
    try {
        TQRPrintable::Loaded();
        if (FStreamedFontSize != 0 && FStreamedFontSize != Font().Size()) Font().SetSize(FStreamedFontSize);
    } catch (...) {
        FInLoaded = false;
        throw;
    }
    FInLoaded = false;
    // The streamed size is forgotten so a later Loaded cannot apply it again.
    FStreamedFontSize = 0;
}

void TQRCustomLabel::FontChanged()
{
    TQRPrintable::FontChanged();
    // A new font changes the text width, so an auto-sized label is resized.
    AdjustSize();
}

void TQRCustomLabel::AdjustSize()
{
    // Resizing happens only with AutoSize, never during loading, and only while the report is
    // idle, so a production never moves the label.
    if (!FAutoSize || FInLoaded || HasState(csLoading)) return;
    if (const TCustomQuickRep* Report = ParentReport(); Report && Report->State() != qrIdle) return;
    TCanvas Measure(96);
    Measure.SetFont(Font());
    int W = 0;
    // Each hard line of the design text is measured at 96 dpi with no wrapping, and the widest one
    // sets the new width; the height is left unchanged.
    for (const std::string& Line : SplitLines(Measure, DesignText(), 0, false))
        W = std::max(W, Measure.TextWidth(Line));
    if (W == Width()) return;
    // A right-justified label keeps its right edge. With Left 100 and Width 50, a new width of 80
    // gives Left 70.
    const int NewLeft = FAlignment == taRightJustify ? Left() + Width() - W : Left();
    SetBounds(NewLeft, Top(), W, Height());
    // The report-unit size is kept in step with the pixel bounds.
    if (Size().Assigned()) {
        Size().SetLeft(NewLeft * ReportUnitsPerDesignPixel);
        Size().SetWidth(W * ReportUnitsPerDesignPixel);
    }
}

std::vector<std::string> TQRCustomLabel::SplitLines(const TCanvas& Canvas, const std::string& Text, int Width,
                                                    bool WordWrap)
{
    // Starts with one empty paragraph, so empty text yields one empty line. CR, LF and CR LF each
    // count as one break: "a\r\nb" gives "a" and "b", while "a\n\nb" gives "a", "" and "b".
    std::vector<std::string> Paragraphs(1);
    for (size_t I = 0; I < Text.size(); ++I) {
        const char C = Text[I];
        if (C == '\r' || C == '\n') {
            if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
            Paragraphs.emplace_back();
        } else {
            Paragraphs.back() += C;
        }
    }
    if (!WordWrap) return Paragraphs;
    std::vector<std::string> Lines;
    for (const std::string& P : Paragraphs) {
        // A paragraph that fits is kept whole, blanks included.
        if (Canvas.TextWidth(P) <= Width) {
            Lines.push_back(P);
            continue;
        }
        // Word by word, each with the blanks before it; the blanks at a break are dropped.
        std::string Line;
        size_t I = 0;
        // Each piece is the blanks before a word plus the word. For "aa bb cc", where only "aa bb"
        // fits, the pieces are "aa", " bb" and " cc". "aa bb cc" is too wide, so "aa bb" is
        // emitted and "cc" starts the next line.
        while (I < P.size()) {
            const size_t WordStart = std::min(P.find_first_not_of(' ', I), P.size());
            const size_t WordEnd = std::min(P.find(' ', WordStart), P.size());
            const std::string Piece = P.substr(I, WordEnd - I);
            // A piece always joins an empty line, so a word wider than Width stands alone on its
            // line unbroken. A paragraph's leading blanks also stay on its first line.
            if (!Line.empty() && Canvas.TextWidth(Line + Piece) > Width) {
                // Only trailing blanks remain and they do not fit; they are dropped and the
                // current line is emitted after the loop.
                if (WordStart == WordEnd) break;  // only trailing blanks are left
                Lines.push_back(Line);
                Line = P.substr(WordStart, WordEnd - WordStart);
            } else {
                Line += Piece;
            }
            I = WordEnd;
        }
        Lines.push_back(Line);
    }
    return Lines;
}

TQRCustomLabel::TAlignBox TQRCustomLabel::AlignBox(TReportUnits Left, int OffsetX) const
{
    // With AlignToBand and a parent band, text aligns across the band's full width starting at
    // OffsetX; otherwise it aligns across the label's own left and width. BeginParts passes zeros
    // because it needs only the width.
    if (AlignToBand())
        if (const TQRCustomBand* Band = ParentBand()) return {static_cast<TReportUnits>(OffsetX), Band->Size().Width()};
    return {Left, Size().Width()};
}

void TQRCustomLabel::BeginParts()
{
    // FPart is reset first, so with no printer or a disabled label it stays inactive and Print
    // falls back to computing the whole text itself.
    FPart = TPrintPart{};
    TQRPrinter* P = QRPrinter();
    if (!P || !Enabled()) return;
    FPart.Text = PrintText();
    // OnPrint runs once here, so a later Print of each part reuses the possibly changed text
    // without calling it again.
    if (OnPrint && !FPart.Text.empty()) OnPrint(this, FPart.Text);
    if (!FPart.Text.empty()) {
        TCanvas& C = *P->Canvas();
        C.SetFont(Font());
        // This fills only Text, Lines and LineHeights. Print reads Top, Height, First, Count and
        // FirstLineY from FPart as they stand.
        FPart.Lines = SplitLines(C, FPart.Text, P->XSize(AlignBox(0, 0).Width), WordWrap());
        for (const std::string& Line : FPart.Lines) FPart.LineHeights.push_back(C.TextHeight(Line));
    }
    FPart.Active = true;
}

void TQRCustomLabel::Print(int OffsetX, int OffsetY)
{
    TQRPrinter* P = QRPrinter();
    if (!P || !Enabled()) return;
    std::string Text;
    // With an active part the text comes from FPart, so OnPrint does not run a second time for the
    // same record.
    if (FPart.Active) {
        Text = FPart.Text;
    } else {
        Text = PrintText();
        if (OnPrint && !Text.empty()) OnPrint(this, Text);
    }
    TCanvas& C = *P->Canvas();
    if (!C.Page()) {
        // A printer that only measures (a counting pass) places nothing: the canvas is left
        // as a print leaves it, without setting the lines.
        if (!Transparent()) {
            C.Brush().SetColor(Color());
            C.Brush().SetStyle(bsSolid);
        }
        if (!Text.empty()) C.SetFont(Font());
        return;
    }
    // Positions are in report units. An active part supplies its own top and height; otherwise the
    // height is the larger of the design height and FStretchHeight.
    const TReportUnits L = Size().Left() + OffsetX, T = (FPart.Active ? FPart.Top : Size().Top()) + OffsetY;
    const TReportUnits W = Size().Width(), H = FPart.Active ? FPart.Height : std::max(Size().Height(), FStretchHeight);
    const TRect Box = Rect(P->XPos(L), P->YPos(T), P->XPos(L + W), P->YPos(T + H));
    PaintBackground(C, Box);
    if (!Text.empty()) {
        C.SetFont(Font());
        const TAlignBox Align = AlignBox(L, OffsetX);
        const int X0 = P->XPos(Align.Left), X1 = P->XPos(Align.Left + Align.Width);
        // Aligned to the band, the clip spans the band's width horizontally but keeps the label's
        // top and bottom.
        const TRect Clip = AlignToBand() ? Rect(X0, Box.Top, X1, Box.Bottom) : Box;
        std::vector<std::string> Own;
        if (!FPart.Active) Own = SplitLines(C, Text, P->XSize(Align.Width), WordWrap());
        const std::vector<std::string>& Lines = FPart.Active ? FPart.Lines : Own;
        const size_t First = FPart.Active ? FPart.First : 0;
        // A part prints the lines from First through First + Count - 1, capped at the number of
        // lines; otherwise every line prints.
        const size_t End = FPart.Active ? std::min(Lines.size(), First + FPart.Count) : Lines.size();
        int Y = Box.Top + (FPart.Active ? FPart.FirstLineY : 0);
        for (size_t I = First; I < End; ++I) {
            const std::string& Line = Lines[I];
            const int LineWidth = C.TextWidth(Line);
            int X = X0;
            if (FAlignment == taRightJustify)
                X = X1 - LineWidth;
            else if (FAlignment == taCenter)
                X = X0 + (X1 - X0 - LineWidth) / 2;
            // An empty line draws nothing but still advances Y by its height, so blank lines keep
            // their spacing.
            if (!Line.empty()) C.TextRect(Clip, X, Y, Line);
            Y += FPart.Active ? FPart.LineHeights[I] : C.TextHeight(Line);
        }
    }
    Frame().PaintSides(C, Box, P->Resolution());
}

TReportUnits TQRCustomLabel::NeededHeight()
{
    TQRPrinter* P = QRPrinter();
    // Only a label with both AutoStretch and WordWrap can grow; otherwise the design height is
    // returned.
    if (!FAutoStretch || !FWordWrap || !P || !Enabled()) return Size().Height();
    TCanvas& C = *P->Canvas();
    C.SetFont(Font());
    const std::string Text = PrintText();
    const auto Lines = SplitLines(C, Text, P->XSize(Size().Width()), true);
    int Pixels = 0;
    for (const std::string& Line : Lines) Pixels += C.TextHeight(Line);
    // Pixels are converted at 254 units per inch, so units are tenths of a millimetre. Three
    // 50-pixel lines at 600 dpi make 150 pixels, which is 63.5 units. The result never drops below
    // the design height.
    return std::max(Size().Height(), static_cast<TReportUnits>(Pixels) * 254.0L / P->Resolution());
}

void TQRCustomLabel::Paint(TCanvas& Canvas)
{
    const TRect Box = Rect(0, 0, Width(), Height());
    PaintBackground(Canvas, Box);
    Canvas.SetFont(Font());
    int Y = 0;
    // At design time the lines wrap at the control's pixel width and align within the control.
    for (const std::string& Line : SplitLines(Canvas, DesignText(), Width(), FWordWrap)) {
        const int LineWidth = Canvas.TextWidth(Line);
        const int X = FAlignment == taRightJustify ? Width() - LineWidth
                      : FAlignment == taCenter     ? (Width() - LineWidth) / 2
                                                   : 0;
        if (!Line.empty()) Canvas.TextRect(Box, X, Y, Line);
        Y += Canvas.TextHeight(Line);
    }
    Frame().PaintSides(Canvas, Box, 96);
}

// ---- TQRLabel -------------------------------------------------------------------------------

namespace {

template <class T> void AddWrapping(TClassBuilder<T>& B)
{
    // These two properties are shared by TQRLabel, TQRDBText and TQRExpr; the true given for
    // WordWrap is its default.
    B.Bool("AutoStretch", &T::AutoStretch, &T::SetAutoStretch).Bool("WordWrap", &T::WordWrap, &T::SetWordWrap, true);
}

}  // namespace

const TClassInfo& TQRLabel::StaticClass()
{
    using T = TQRLabel;
    // The builder is filled in a lambda because AddWrapping takes it by reference rather than as
    // part of a chain.
    static const TClassInfo Info = [] {
        TClassBuilder<T> B("TQRLabel", &TQRCustomLabel::StaticClass());
        B.Creatable().Str("Caption", &T::Caption, &T::SetCaption);
        AddWrapping(B);
        return TClassInfo(B);
    }();
    return Info;
}

// ---- TQRDBText ------------------------------------------------------------------------------

const TClassInfo& TQRDBText::StaticClass()
{
    using T = TQRDBText;
    static const TClassInfo Info = [] {
        TClassBuilder<T> B("TQRDBText", &TQRCustomLabel::StaticClass());
        B.Creatable()
            .Ref<TDataSet>("DataSet", &T::DataSet, &T::SetDataSet)
            .Str("DataField", &T::DataField, &T::SetDataField)
            .Str("Mask", &T::Mask, &T::SetMask);
        AddWrapping(B);
        return TClassInfo(B);
    }();
    return Info;
}

void TQRDBText::SetDataSet(TDataSet* Value)
{
    if (Value == FDataSet) return;
    SetReference(FDataSet, Value);
    Invalidate();
}

void TQRDBText::SetDataField(const std::string& Value)
{
    if (Value == FDataField) return;
    FDataField = Value;
    AdjustSize();
    Invalidate();
}

void TQRDBText::SetMask(const std::string& Value)
{
    if (Value == FMask) return;
    FMask = Value;
    Invalidate();
}

void TQRDBText::Notification(TComponent* AComponent, TOperation Operation)
{
    TQRCustomLabel::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

std::string TQRDBText::PrintText()
{
    if (!FDataSet) {
        if (TCustomQuickRep* Report = ParentReport())
            Report->Warning(*this, "a data-field text with no DataSet prints nothing");
        return "";
    }
    const TField* F = FDataSet->FieldByName(FDataField);
    // The mask is used only for non-null numeric and date or time fields; other types, and null
    // fields, print their display text.
    if (FMask.empty() || F->IsNull()) return F->DisplayText();
    switch (F->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftFloat:
    case ftCurrency: return FormatFloat(FMask, F->AsFloat());
    case ftDate:
    case ftTime:
    case ftDateTime: return FormatDateTime(FMask, F->AsDateTime());
    default: return F->DisplayText();
    }
}

// At design time the label shows the field name, or its own name when no field is set.
std::string TQRDBText::DesignText() const { return FDataField.empty() ? Name() : FDataField; }

// ---- TQRExpr --------------------------------------------------------------------------------

const TClassInfo& TQRExpr::StaticClass()
{
    using T = TQRExpr;
    static const TClassInfo Info = [] {
        TClassBuilder<T> B("TQRExpr", &TQRCustomLabel::StaticClass());
        B.Creatable()
            .Str("Expression", &T::Expression, &T::SetExpression)
            .Str("Mask", &T::Mask, &T::SetMask)
            .Bool("ResetAfterPrint", &T::ResetAfterPrint, &T::SetResetAfterPrint);
        AddWrapping(B);
        return TClassInfo(B);
    }();
    return Info;
}

// The expression object is given this label, which it uses to find the report for name lookup and
// warnings.
TQRExpr::TQRExpr(TComponent* AOwner) : TQRCustomLabel(AOwner), FExpression(*this) {}

void TQRExpr::SetExpression(const std::string& Value)
{
    if (Value == Expression()) return;
    FExpression.SetExpression(Value);
    AdjustSize();
    Invalidate();
}

void TQRExpr::SetMask(const std::string& Value)
{
    if (Value == FMask) return;
    FMask = Value;
    Invalidate();
}

TQREvResult TQRExpr::GetValue()
{
    // The error's message prints in its place; the production tells of it too.
    return FExpression.Value();
}

std::string TQRExpr::ResultText(const TQREvResult& R) const
{
    switch (R.Kind) {
    // Integers and decimals follow Mask when one is set. Strings, Booleans and errors print
    // through AsText, so an error's message appears in place of the value.
    case resInt: return FMask.empty() ? IntToStr(R.IntResult) : FormatFloat(FMask, R.IntResult);
    case resDouble: return FMask.empty() ? FloatToStr(R.DblResult) : FormatFloat(FMask, R.DblResult);
    default: return R.AsText();
    }
}

void TQRExpr::Prepare()
{
    TQRCustomLabel::Prepare();
    // Each production rebinds the expression and starts its aggregates from zero.
    FExpression.Restart();
}

void TQRExpr::Accumulate() { FExpression.Accumulate(); }

std::string TQRExpr::PrintText() { return ResultText(GetValue()); }

void TQRExpr::Print(int OffsetX, int OffsetY)
{
    TQRCustomLabel::Print(OffsetX, OffsetY);
    // The reset comes after printing, so the printed value includes all records accumulated before
    // this print.
    if (FResetAfterPrint) FExpression.Reset();
}

// ---- TQRPrintableExpression -----------------------------------------------------------------

void TQRPrintableExpression::SetExpression(const std::string& Value)
{
    // Only the text is stored here. Parsing waits for Bind on the next Value or Accumulate.
    FExpression = Value;
    FBound = false;
}

void TQRPrintableExpression::Bind()
{
    // The resolver looks up the owner's report on every call; with no report every name is
    // unknown.
    FEvaluator.SetResolver([this](const std::string& Name) -> std::optional<TQREvResult> {
        TCustomQuickRep* Report = FOwner.ParentReport();
        if (!Report) return std::nullopt;
        return Report->ResolveName(Name);
    });
    FEvaluator.SetExpression(FExpression);
    FBound = true;
}

TQREvResult TQRPrintableExpression::Value()
{
    if (!FBound) Bind();
    TQREvResult R = FEvaluator.Value();
    // Each error result warns, and the result is still returned so its message prints.
    if (R.Kind == resError)
        if (TCustomQuickRep* Report = FOwner.ParentReport())
            Report->Warning(FOwner, "expression '" + FExpression + "' gives an error: " + R.StrResult);
    return R;
}

void TQRPrintableExpression::Accumulate()
{
    if (!FBound) Bind();
    FEvaluator.Accumulate();
}

void TQRPrintableExpression::Restart()
{
    // Binds again even when already bound, so the production parses the current expression with a
    // fresh resolver before its aggregates are reset.
    Bind();
    FEvaluator.Reset();
}

// ---- TQRSysData -----------------------------------------------------------------------------

const TClassInfo& TQRSysData::StaticClass()
{
    using T = TQRSysData;
    static const TClassInfo Info = TClassBuilder<T>("TQRSysData", &TQRCustomLabel::StaticClass())
                                       .Creatable()
                                       .Enum<TQRSysDataType>("Data", SysDataTypeInfo(), &T::Data, &T::SetData, qrsTime)
                                       .Str("Text", &T::Text, &T::SetText);
    return Info;
}

TQRSysData::TQRSysData(TComponent* AOwner) : TQRCustomLabel(AOwner) { SetWordWrap(false); }

void TQRSysData::SetData(TQRSysDataType Value)
{
    if (Value == FData) return;
    FData = Value;
    AdjustSize();
    Invalidate();
}

void TQRSysData::SetText(const std::string& Value)
{
    if (Value == FText) return;
    FText = Value;
    AdjustSize();
    Invalidate();
}

std::string TQRSysData::PrintText()
{
    const TCustomQuickRep* Report = ParentReport();
    // With no report only the prefix text prints.
    if (!Report) return FText;
    switch (FData) {
    case qrsTime: return FText + TimeToStr(Report->ProductionTime());
    case qrsDate: return FText + DateToStr(Report->ProductionTime());
    case qrsDateTime: return FText + DateTimeToStr(Report->ProductionTime());
    case qrsPageNumber: return FText + IntToStr(Report->PageNumber());
    case qrsReportTitle: return FText + Report->ReportTitle();
    case qrsDetailCount: {
        const TDataSet* D = Report->DataSet();
        // An active data set gives its record count; with none, or an inactive one, the report
        // counts as a single detail.
        return FText + IntToStr(D && D->Active() ? D->RecordCount() : 1);
    }
    case qrsDetailNo: return FText + IntToStr(Report->GetRecordNumber());
    }
    return FText;
}

std::string TQRSysData::DesignText() const
{
    static const char* const Names[] = {"(Time)",         "(Date)",         "(Date and time)", "(Page number)",
                                        "(Report title)", "(Detail count)", "(Detail number)"};
    return FText + Names[FData];
}

// ---- TQRShape -------------------------------------------------------------------------------

const TClassInfo& TQRShape::StaticClass()
{
    using T = TQRShape;
    static const TClassInfo Info =
        TClassBuilder<T>("TQRShape", &TQRPrintable::StaticClass())
            .Creatable()
            .Object("Brush", [](const T& S) { return const_cast<TBrush*>(&S.FBrush); })
            .Object("Pen", [](const T& S) { return const_cast<TPen*>(&S.FPen); })
            .Enum<TShapeType>("Shape", ShapeTypeInfo(), &T::Shape, &T::SetShape, qrsRectangle);
    return Info;
}

TQRShape::TQRShape(TComponent* AOwner) : TQRPrintable(AOwner), FPen(this), FBrush(this)
{
    // Any change to the pen or brush repaints the shape.
    FPen.OnChange = [this](TObject*) { Invalidate(); };
    FBrush.OnChange = [this](TObject*) { Invalidate(); };
}

void TQRShape::SetShape(TShapeType Value)
{
    if (Value == FShape) return;
    FShape = Value;
    Invalidate();
}

void TQRShape::Draw(TCanvas& C, const TRect& Box, int PenWidth) const
{
    C.SetPen(FPen);
    // The width set by SetPen is overridden with the width scaled for this canvas.
    C.Pen().SetWidth(PenWidth);
    C.SetBrush(FBrush);
    const int MidX = Box.Left + Box.Width() / 2, MidY = Box.Top + Box.Height() / 2;
    auto Line = [&](int X1, int Y1, int X2, int Y2) {
        C.MoveTo(X1, Y1);
        C.LineTo(X2, Y2);
    };
    switch (FShape) {
    case qrsRectangle: C.Rectangle(Box); break;
    case qrsCircle: C.Ellipse(Box); break;
    case qrsVertLine: Line(MidX, Box.Top, MidX, Box.Bottom); break;
    case qrsHorLine: Line(Box.Left, MidY, Box.Right, MidY); break;
    case qrsTopAndBottom:
        Line(Box.Left, Box.Top, Box.Right, Box.Top);
        Line(Box.Left, Box.Bottom, Box.Right, Box.Bottom);
        break;
    case qrsRightAndLeft:
        Line(Box.Left, Box.Top, Box.Left, Box.Bottom);
        Line(Box.Right, Box.Top, Box.Right, Box.Bottom);
        break;
    }
}

void TQRShape::Print(int OffsetX, int OffsetY)
{
    TQRPrinter* P = QRPrinter();
    if (!P || !Enabled()) return;
    // The pen width is stored for 96 dpi and scaled to the printer. Width 1 at 300 dpi gives
    // 3.125, which rounds to 3. The result is never below 1, so a zero-width pen still draws.
    const int PenWidth =
        std::max<int>(1, static_cast<int>(Round(static_cast<long double>(FPen.Width()) * P->Resolution() / 96.0L)));
    Draw(*P->Canvas(), PrintBox(OffsetX, OffsetY, Size().Height()), PenWidth);
}

// On the design surface the pen width is used as stored, with a minimum of 1.
void TQRShape::Paint(TCanvas& Canvas) { Draw(Canvas, Rect(0, 0, Width(), Height()), std::max(1, FPen.Width())); }

}  // namespace vela
