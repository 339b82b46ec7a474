#include "UVelaExpr.h"

namespace vela {

const TClassInfo& TVelaExpr::StaticClass()
{
    using T = TVelaExpr;
    static const TClassInfo Info = [] {
        TClassBuilder<T> B("TVelaExpr", &TQRExpr::StaticClass());
        B.Creatable();
        AddProperties(B);
        return TClassInfo(B);
    }();
    return Info;
}

TVelaExpr::TVelaExpr(TComponent* AOwner) : TVelaDataText<TQRExpr>(AOwner) {}

TVelaExpr::~TVelaExpr() = default;

bool TVelaExpr::SameResult(const TQREvResult& New, const TQREvResult& Last)
{
    if (New.Kind != Last.Kind) return false;
    switch (New.Kind) {
    case resInt: return New.IntResult == Last.IntResult;
    case resDouble: return New.DblResult == Last.DblResult;
    case resString: return New.StrResult == Last.StrResult;
    case resBool: return New.BooResult == Last.BooResult;
    case resError: return false;
    }
    return false;
}

void TVelaExpr::Print(int OffsetX, int OffsetY)
{
    // N1. The font colour and the result, on every call.
    const TColor SavedColor = Font().Color();
    const TQREvResult Result = GetValue();
    auto IsRepeated = [&] {
        // N3. and N4. Every print at the first record counts as new.
        if (RecordNumber() <= 1) FFirstRecord = true;
        bool New = true;
        if (FFirstRecord)
            FFirstRecord = false;
        else
            New = !SameResult(Result, FLastResult);
        // N5. A new result is remembered: its kind, and its value (an error keeps only the kind).
        if (New) {
            FLastResult.Kind = Result.Kind;
            switch (Result.Kind) {
            case resInt: FLastResult.IntResult = Result.IntResult; break;
            case resDouble: FLastResult.DblResult = Result.DblResult; break;
            case resString: FLastResult.StrResult = Result.StrResult; break;
            case resBool: FLastResult.BooResult = Result.BooResult; break;
            case resError: break;
            }
        }
        return !New;
    };
    // Step 8: a string result is measured as it is; any other kind as the figure "8", and never
    // takes the fallback.
    auto Measure = [this](TCanvas& Canvas, const TQRPrinter& Printer) {
        const TQREvResult R = GetValue();
        if (R.Kind == resString) return MeasureString(Canvas, Printer, R.StrResult);
        TVelaTextMeasure M;
        M.TextHeight = Canvas.TextHeight("8");
        return M;
    };
    PrintFramed(OffsetX, OffsetY, SavedColor, IsRepeated, Measure);
}

}  // namespace vela
