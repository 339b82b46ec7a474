// An expression text that can print its own frame and hide a result that repeats the one printed
// before it on the same page.
#pragma once

#include "UVelaLabel.h"

namespace vela {

// With NewValueOnly on, a print whose result equals, in its own kind, the result the component
// last found new, on the same page as its previous print, draws its text in the component's own
// background colour (Color). Every print made while the report is at its first record shows its
// result; an error result always shows; a result of another kind than the last one counts as new.
class TVelaExpr : public TVelaDataText<TQRExpr> {
    VELA_CLASS(TVelaExpr)
public:
    explicit TVelaExpr(TComponent* AOwner);
    ~TVelaExpr() override;

    // The result the last print found new, and the first-record mark (False between prints).
    const TQREvResult& LastResult() const { return FLastResult; }
    bool FirstRecord() const { return FFirstRecord; }

    void Print(int OffsetX, int OffsetY) override;

    // Whether two results are the same value, compared in the kind of the new one (a result of
    // another kind, and an error, are never the same).
    static bool SameResult(const TQREvResult& New, const TQREvResult& Last);

private:
    TQREvResult FLastResult;
    bool FFirstRecord = false;
};

}  // namespace vela
