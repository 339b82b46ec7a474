#include "UVelaDBText.h"

#include "DB.h"

namespace vela {

const TClassInfo& TVelaDBText::StaticClass()
{
    using T = TVelaDBText;
    static const TClassInfo Info = [] {
        TClassBuilder<T> B("TVelaDBText", &TQRDBText::StaticClass());
        B.Creatable();
        AddProperties(B);
        return TClassInfo(B);
    }();
    return Info;
}

TVelaDBText::TVelaDBText(TComponent* AOwner) : TVelaDataText<TQRDBText>(AOwner) {}

TVelaDBText::~TVelaDBText() = default;

Variant TVelaDBText::FieldValue() const { return DataSet() ? DataSet()->GetFieldValue(DataField()) : Variant(Null); }

void TVelaDBText::Print(int OffsetX, int OffsetY)
{
    // N1. The font colour as it is.
    const TColor SavedColor = Font().Color();
    auto IsRepeated = [this] {
        // N3. The report's first record forgets the last value.
        if (RecordNumber() <= 1) FLastValue = Null;
        // N4. and N5. A new value is remembered; a repeated one reported.
        if (!VarSameValue(FieldValue(), FLastValue)) {
            FLastValue = VarCopy(FieldValue());
            return false;
        }
        return true;
    };
    // Step 8: the field's raw text; only a plain string field can take the fallback.
    auto Measure = [this](TCanvas& Canvas, const TQRPrinter& Printer) {
        const TField* Field = DataSet()->FieldByName(DataField());
        const std::string Text = Field->AsString();
        if (Field->DataType() == ftString) return MeasureString(Canvas, Printer, Text);
        TVelaTextMeasure M;
        M.TextHeight = Canvas.TextHeight(Text);
        return M;
    };
    // With no data set there is no text to place: the library's print, which prints nothing.
    PrintFramed(OffsetX, OffsetY, SavedColor, IsRepeated, Measure, DataSet() != nullptr);
}

}  // namespace vela
