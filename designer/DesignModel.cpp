/*
 * Carries out the report designer's editing commands on a TFormDocument and keeps the selection
 * that most of them act on. Commands that create, move or set properties run inside FDoc.Change,
 * while reordering and pasting build a TTextEdit for FDoc.ChangeText and then reselect the
 * affected components by name through Remap, because the document empties the selection's pointers
 * on a reload. Property text is parsed by ParseValue before anything changes, so a bad entry
 * leaves the document as it was. Band positions come from BandLayout, which stacks bands in print
 * order from the top margin, and SetBoundsAndSize keeps each control's stored Size in step with
 * its pixel bounds. TDesignerPalette loads packages and records each outcome.
 */
#include "DesignModel.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "DBTables.h"
#include "QRLabels.h"
#include "QRRegister.h"

namespace vela {

namespace {

// Converts report units to whole design pixels, rounding to nearest; at 254/96 units a pixel, 254
// units become 96 pixels and 100 units become 37.8, so 38.
int Px(long double Units) { return static_cast<int>(std::lround(Units / ReportUnitsPerDesignPixel)); }

// Where a band stands among the others: the order a page is printed in.
int PrintRank(TQRBandType Type)
{
    // Lower ranks stand higher on the page; a child band whose parent is on the report is not
    // placed by its rank but right after its parent in BandLayout.
    switch (Type) {
    case rbTitle: return 0;
    case rbPageHeader: return 1;
    case rbColumnHeader: return 2;
    case rbGroupHeader: return 3;
    case rbDetail: return 4;
    case rbGroupFooter: return 5;
    case rbSummary: return 6;
    case rbChild: return 7;
    case rbPageFooter: return 8;
    }
    // A type outside the listed cases ranks with child bands, before the page footer.
    return 7;
}

bool IsIdentifier(const std::string& S)
{
    // Starts with a letter or underscore and goes on with letters, digits or underscores: "Label1"
    // and "_x" pass, "1Label" and "my label" fail.
    if (S.empty() || !(std::isalpha(static_cast<unsigned char>(S[0])) || S[0] == '_')) return false;
    return std::all_of(S.begin(), S.end(),
                       [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; });
}

long double ParseFloat(const std::string& Text)
{
    const std::string T = Trim(Text);
    // errno is cleared first because strtold only sets it on failure, so an ERANGE left from an
    // earlier call would otherwise fail this parse.
    errno = 0;
    char* End = nullptr;
    const long double V = std::strtold(T.c_str(), &End);
    // The whole trimmed text must be one number: "1.5x" and "" fail the end check, "1e9999" fails
    // on ERANGE, and "inf" or "nan" fail because the value must be finite; the message quotes the
    // text as given.
    if (T.empty() || End != T.c_str() + T.size() || errno == ERANGE || !std::isfinite(V))
        throw EConvertError("'" + Text + "' is not a valid number");
    return V;
}

// The component a selected control's writer lists it under: its parent, or the form.
TComponent* WriterParent(TComponent* C, TComponent* Root)
{
    // A control with a parent is written inside it; a component without one, such as a table, is
    // written under the form.
    if (C->HasParent() && C->GetParentComponent()) return C->GetParentComponent();
    return Root;
}

std::vector<TComponent*> ChildrenOf(TComponent* C, TComponent* Root)
{
    std::vector<TComponent*> R;
    // Collects the children in the order GetChildren reports them, the order BringToFront and
    // SendToBack start from and rearrange.
    C->GetChildren([&](TComponent* Child) { R.push_back(Child); }, Root);
    return R;
}

}  // namespace

std::vector<TBandPlace> BandLayout(const TCustomQuickRep& Report)
{
    std::vector<TQRCustomBand*> Bands = Report.Bands();
    // Print order: by kind, a child band right after the band it belongs to, creation order within.
    std::vector<TQRCustomBand*> Ordered;
    // A stable sort keeps bands of one kind in the order Bands() gives, so two detail bands stay
    // as created.
    std::stable_sort(Bands.begin(), Bands.end(), [](TQRCustomBand* A, TQRCustomBand* B) {
        return PrintRank(A->BandType()) < PrintRank(B->BandType());
    });
    std::set<TQRCustomBand*> Done;
    // Add appends a band and then, depth first, every child band whose ParentBand is it, so a
    // chain of children follows its head; Done keeps any band from being placed twice. Title (30
    // high), Detail (40) and a child of Title (20) come out as Title, child, Detail.
    std::function<void(TQRCustomBand*)> Add = [&](TQRCustomBand* B) {
        if (!Done.insert(B).second) return;
        Ordered.push_back(B);
        for (TQRCustomBand* C : Bands)
            if (auto* Child = dynamic_cast<TQRChildBand*>(C); Child && Child->ParentBand() == B) Add(C);
    };
    for (TQRCustomBand* B : Bands) {
        auto* Child = dynamic_cast<TQRChildBand*>(B);
        // A child whose parent band is on this report is skipped here and added by Add when its
        // parent comes up.
        if (Child && Child->ParentBand() && Child->ParentBand()->Parent() == &Report) continue;
        Add(B);
    }
    for (TQRCustomBand* B : Bands) Add(B);  // children of a band elsewhere
    const TRect M = MarginsInPixels(Report);
    std::vector<TBandPlace> Places;
    // Each band starts where the one above ends, from the top margin, and takes at least one pixel
    // even at zero height; with top margin 20 the bands above stand at 20, 50 and 70.
    int Y = M.Top;
    for (TQRCustomBand* B : Ordered) {
        Places.push_back({B, TPoint{M.Left, Y}});
        Y += std::max(B->Height(), 1);
    }
    return Places;
}

TRect MarginsInPixels(const TCustomQuickRep& Report)
{
    const TQRPage& P = Report.Page();
    return Rect(Px(P.LeftMargin()), Px(P.TopMargin()), Px(P.RightMargin()), Px(P.BottomMargin()));
}

TPropValue ParseValue(const TPropInfo& Prop, const std::string& Text, const TComponent* Root)
{
    // Most kinds parse the trimmed text; String and StringList keep the text as given, so leading
    // spaces in a caption survive.
    const std::string T = Trim(Text);
    switch (Prop.Kind) {
    case TPropKind::Boolean:
        // True and False match in any letter case.
        if (SameText(T, "True")) return true;
        if (SameText(T, "False")) return false;
        throw EConvertError("'" + Text + "' is not True or False");
    case TPropKind::Integer: {
        int64_t N = 0;
        // A named constant such as clRed is tried first, before the numeric forms.
        if (Prop.Idents && Prop.Idents->ToInt(T, N)) return N;
        errno = 0;
        char* End = nullptr;
        // A leading $ marks hex: "$1F" gives 31; "$" alone and trailing text such as "12px" fail,
        // and ERANGE catches values beyond long long.
        const bool Hex = !T.empty() && T[0] == '$';
        const long long V = std::strtoll(T.c_str() + (Hex ? 1 : 0), &End, Hex ? 16 : 10);
        if (T.empty() || (Hex && T.size() == 1) || End != T.c_str() + T.size() || errno == ERANGE)
            throw EConvertError(
                "'" + Text + "' is not a valid integer" +
                (Prop.Idents
                     ? std::string(" or ") + (Prop.Idents->Name.empty() ? "constant" : Prop.Idents->Name + " name")
                     : std::string()));
        N = V;
        // Up to eight hex digits are read as a 32-bit pattern: "$FFFFFFFF" is above 0x7FFFFFFF and
        // becomes -1; longer hex keeps its 64-bit value.
        if (Hex && T.size() <= 9 && N > 0x7FFFFFFF) N = static_cast<int32_t>(static_cast<uint32_t>(N));
        // The range check runs after that wrap, against the property's own limits, and the message
        // shows the trimmed text.
        if (N < Prop.MinValue || N > Prop.MaxValue)
            throw EConvertError(T + " is out of range (" + std::to_string(Prop.MinValue) + " to " +
                                std::to_string(Prop.MaxValue) + ")");
        return N;
    }
    case TPropKind::Float: return ParseFloat(T);
    case TPropKind::String: return Text;
    case TPropKind::Enumeration: {
        // IndexOf gives the value's ordinal, negative when the name is not one of the type's
        // values; the ordinal is what is stored.
        const int Ord = Prop.EnumType->IndexOf(T);
        if (Ord < 0) throw EConvertError("'" + Text + "' is not a value of " + Prop.EnumType->Name);
        return static_cast<int64_t>(Ord);
    }
    case TPropKind::Set: {
        // Brackets are optional: "[fsBold, fsItalic]", "fsBold,fsItalic" and "[]" (the empty set)
        // all parse, and empty items between commas are skipped.
        std::string Inner = T;
        if (!Inner.empty() && Inner.front() == '[') Inner.erase(0, 1);
        if (!Inner.empty() && Inner.back() == ']') Inner.pop_back();
        TSetValue S;
        std::stringstream In(Inner);
        std::string Item;
        while (std::getline(In, Item, ',')) {
            Item = Trim(Item);
            if (Item.empty()) continue;
            const int Ord = Prop.EnumType->IndexOf(Item);
            // Each ordinal is one bit of a 64-bit mask, so ordinals of 64 and above cannot be held
            // and are refused; naming a value twice sets the same bit.
            if (Ord < 0 || Ord >= 64) throw EConvertError("'" + Item + "' is not a value of " + Prop.EnumType->Name);
            S.Bits |= uint64_t(1) << Ord;
        }
        return S;
    }
    case TPropKind::FloatList: {
        std::string Inner = T;
        // Parentheses are optional and numbers are separated by whitespace, not commas: "(1 2.5
        // 3)" gives three values, "()" an empty list, and "1,2" fails as a single item.
        if (!Inner.empty() && Inner.front() == '(') Inner.erase(0, 1);
        if (!Inner.empty() && Inner.back() == ')') Inner.pop_back();
        std::vector<long double> L;
        std::stringstream In(Inner);
        std::string Item;
        while (In >> Item) L.push_back(ParseFloat(Item));
        return L;
    }
    case TPropKind::StringList: {
        std::vector<std::string> L;
        // Each line of the untrimmed text becomes one string, spacing kept; a trailing newline
        // adds no empty last line.
        std::stringstream In(Text);
        std::string Line;
        while (std::getline(In, Line)) L.push_back(Line);
        return L;
    }
    case TPropKind::Component: {
        // Empty text or nil, in any letter case, gives a null reference.
        if (T.empty() || SameText(T, "nil")) return static_cast<TPersistent*>(nullptr);
        TComponent* Target = nullptr;
        // The form matches its own name; other names are looked up through the form, and with no
        // Root every name fails.
        if (Root) Target = SameText(Root->Name(), T) ? const_cast<TComponent*>(Root) : Root->FindComponent(T);
        if (!Target) throw EConvertError("the form has no component named '" + T + "'");
        // When the property names a class, the target must inherit from it, and the message gives
        // both class names.
        if (Prop.RefClass && !Target->InheritsFrom(Prop.RefClass()))
            throw EConvertError("'" + T + "' is a " + Target->ClassName() + ", not a " + Prop.RefClass().Name);
        return static_cast<TPersistent*>(Target);
    }
    case TPropKind::Event:
        // An empty name passes unchecked; anything else must be an identifier.
        if (!T.empty() && !IsIdentifier(T)) throw EConvertError("'" + Text + "' is not a method name");
        return T;
    case TPropKind::Binary: {
        // As a form file writes it: hex digits in braces ("{}" or nothing: no data).
        std::string_view Hex = T;
        // The braces come off only when both are there; then each pair of digits is one byte, high
        // digit first: "{1F0A}" gives 31 and 10, "{}" gives no bytes.
        if (Hex.size() >= 2 && Hex.front() == '{' && Hex.back() == '}') Hex = Hex.substr(1, Hex.size() - 2);
        auto Digit = [&](char C) {
            if (C >= '0' && C <= '9') return C - '0';
            if (C >= 'a' && C <= 'f') return C - 'a' + 10;
            if (C >= 'A' && C <= 'F') return C - 'A' + 10;
            // A character that is not a hex digit throws from inside the lambda, naming that
            // character.
            throw EConvertError("binary data is hex digits in braces, not '" + std::string(1, C) + "'");
        };
        if (Hex.size() % 2) throw EConvertError("binary data has two hex digits a byte: an odd number given");
        std::vector<uint8_t> Bytes(Hex.size() / 2);
        for (size_t I = 0; I < Bytes.size(); ++I)
            Bytes[I] = static_cast<uint8_t>(Digit(Hex[2 * I]) * 16 + Digit(Hex[2 * I + 1]));
        return Bytes;
    }
    case TPropKind::Object:
    case TPropKind::Collection: break;
    }
    // Object and Collection properties, and any kind outside the switch, have no text form.
    throw EConvertError("this property is not edited as text");
}

void SetBoundsAndSize(TControl& Control, const TRect& B)
{
    const TRect Old = Control.BoundsRect();
    // The bounds are read back after SetBounds, so Size follows the rectangle the control actually
    // holds.
    Control.SetBounds(B.Left, B.Top, B.Right - B.Left, B.Bottom - B.Top);
    const TRect New = Control.BoundsRect();
    const long double K = ReportUnitsPerDesignPixel;
    if (auto* P = dynamic_cast<TQRPrintable*>(&Control)) {
        TQRPrintableSize& S = P->Size();
        // A control whose Size has never been set takes all four values from its bounds at once.
        if (!S.Assigned()) {
            S.SetFromBounds(New);
            return;
        }
        // Only values whose pixels changed are rewritten, each as pixels times K, so moving a
        // label leaves its stored width exactly as it was; a new width of 96 pixels becomes 254
        // units.
        if (New.Left != Old.Left) S.SetLeft(New.Left * K);
        if (New.Top != Old.Top) S.SetTop(New.Top * K);
        if (New.Right - New.Left != Old.Right - Old.Left) S.SetWidth((New.Right - New.Left) * K);
        if (New.Bottom - New.Top != Old.Bottom - Old.Top) S.SetHeight((New.Bottom - New.Top) * K);
    } else if (auto* Band = dynamic_cast<TQRCustomBand*>(&Control)) {
        TQRPrintableSize& S = Band->Size();
        if (!S.Assigned()) {
            S.SetFromBounds(New);
            return;
        }
        // A band's place comes from BandLayout, so only its width and height go into its Size.
        if (New.Right - New.Left != Old.Right - Old.Left) S.SetWidth((New.Right - New.Left) * K);
        if (New.Bottom - New.Top != Old.Bottom - Old.Top) S.SetHeight((New.Bottom - New.Top) * K);
    }
}

// ---- palette ----------------------------------------------------------------------------------

TDesignerPalette::TDesignerPalette() { RegisterReportComponents("Reports"); }

TDesignerPalette::~TDesignerPalette()
{
    while (!FPackages.empty()) FPackages.pop_back();  // the last loaded goes first
}

TDesignerPalette::TLoaded TDesignerPalette::Load(const std::string& FileName)
{
    std::error_code Ec;
    // Paths are compared after weakly_canonical, so a relative and an absolute path to one file
    // match; the error code is not looked at.
    const std::string Canonical = std::filesystem::weakly_canonical(FileName, Ec).string();
    for (const TLoaded& L : FLoaded)
        if (L.Error.empty() && std::filesystem::weakly_canonical(L.FileName, Ec).string() == Canonical) return L;
    TLoaded Result;
    Result.FileName = FileName;
    std::unique_ptr<TPackage> Package;
    try {
        // A library that cannot be opened is recorded with its message, and no package is kept.
        Package = std::make_unique<TPackage>(FileName);
    } catch (const Exception& E) {
        Result.Error = E.Message();
        FLoaded.push_back(Result);
        return Result;
    }
    Result.Info = Package->Info();
    try {
        // An Exception from Register is recorded; exceptions of other types go on to the caller,
        // and nothing is recorded for this load.
        Package->Register();
    } catch (const Exception& E) {
        Result.Error = E.Message();
    }
    // Kept even when Register failed: what it registered before the failure stays registered.
    FPackages.push_back(std::move(Package));
    FLoaded.push_back(Result);
    return Result;
}

// ---- the model --------------------------------------------------------------------------------

TDesignModel::TDesignModel()
{
    // The selection holds pointers into the document, so it is emptied whenever the document
    // reports a reload; commands that rewrite the text reselect by name through Remap.
    FDoc.OnReloaded = [this]() { FSelection.clear(); };
}

void TDesignModel::Select(const std::vector<TComponent*>& Components)
{
    // Nulls and repeats are dropped and first-seen order is kept, since the first entry is the
    // anchor Align uses.
    FSelection.clear();
    for (TComponent* C : Components)
        if (C && std::find(FSelection.begin(), FSelection.end(), C) == FSelection.end()) FSelection.push_back(C);
    if (OnSelectionChanged) OnSelectionChanged();
}

void TDesignModel::ToggleSelected(TComponent* Component)
{
    // Removing keeps the others' order; adding puts the component last, so it is the anchor only
    // when the selection was empty.
    auto It = std::find(FSelection.begin(), FSelection.end(), Component);
    if (It != FSelection.end())
        FSelection.erase(It);
    else
        FSelection.push_back(Component);
    if (OnSelectionChanged) OnSelectionChanged();
}

bool TDesignModel::IsSelected(const TComponent* Component) const
{
    return std::find(FSelection.begin(), FSelection.end(), Component) != FSelection.end();
}

void TDesignModel::Remap(const std::vector<std::string>& Names)
{
    std::vector<TComponent*> Found;
    TComponent* Root = FDoc.Root();
    for (const std::string& N : Names) {
        if (!Root) break;
        if (SameText(Root->Name(), N))
            Found.push_back(Root);
        else if (TComponent* C = Root->FindComponent(N))
            Found.push_back(C);
    }
    Select(Found);
}

bool TDesignModel::Snapping() const
{
    const TCustomQuickRep* R = FDoc.Report();
    return R && R->SnapToGrid();
}

int TDesignModel::Snap(int Value) const
{
    // Rounds to the nearest grid line, halves away from zero: with grid 8, 13 gives 16, 12 gives
    // 16, 11 gives 8 and -12 gives -16.
    if (!Snapping()) return Value;
    return static_cast<int>(std::lround(static_cast<double>(Value) / FGrid)) * FGrid;
}

TQRCustomBand* TDesignModel::AddBand(TQRBandType Type, const TClassInfo* Class)
{
    TCustomQuickRep* Report = FDoc.Report();
    // A report must already be on the form; without one nothing is created.
    if (!Report) throw EComponentError("the form holds no report to add a band to");
    const TClassInfo& C = Class ? *Class : TQRBand::StaticClass();
    TQRCustomBand* Band = nullptr;
    FDoc.Change([&]() {
        // The form owns the new band; a class that creates something other than a band makes the
        // change throw.
        Band = dynamic_cast<TQRCustomBand*>(C.Create(FDoc.Root()));
        if (!Band) throw EComponentError(C.Name + " is not a band");
        Band->SetName(FDoc.UniqueName(C));
        Band->SetDesigning(true);
        // The parent is set before the layout is read, so BandLayout already lists the new band,
        // and the bottom search skips it.
        Band->SetParentComponent(Report);
        Band->SetBandType(Type);
        const TRect M = MarginsInPixels(*Report);
        // Bottom is the lowest edge among the other bands: with top margin 20, a 30-pixel title at
        // 20 and a 40-pixel detail at 50, the new band starts at 90.
        int Bottom = M.Top;
        for (const TBandPlace& P : BandLayout(*Report))
            if (P.Band != Band) Bottom = std::max(Bottom, P.Origin.Y + P.Band->Height());
        // The band spans the report's width inside the left and right margins and starts 40 pixels
        // high.
        SetBoundsAndSize(*Band, Bounds(M.Left, Bottom, Report->Width() - M.Left - M.Right, 40));
    });
    // Selected after the change, so the listener sees the finished band.
    Select({Band});
    return Band;
}

TComponent* TDesignModel::Place(const TClassInfo& Class, TQRCustomBand* Band, const TRect& B)
{
    if (!FDoc.Root()) throw EComponentError("no form is open");
    // These checks come before any change, so a class that cannot go where asked changes nothing.
    if (!Class.Create) throw EComponentError(Class.Name + " cannot be created");
    if (Class.InheritsFrom(TCustomQuickRep::StaticClass()))
        throw EComponentError("a report is made with File > New report; it does not go on another report");
    if (Class.InheritsFrom(TQRCustomBand::StaticClass())) {
        // A group is a group header; a child band belongs to the band selected (or the one
        // clicked on), and prints right after it.
        if (Class.InheritsFrom(TQRGroup::StaticClass())) return AddBand(rbGroupHeader, &Class);
        if (!Class.InheritsFrom(TQRChildBand::StaticClass())) return AddBand(rbDetail, &Class);
        // The parent is chosen before AddBand, because AddBand selects the new band and TargetBand
        // would then return it.
        TQRCustomBand* Parent = Band ? Band : TargetBand();
        const std::string ParentName = Parent ? Parent->Name() : std::string();
        TQRCustomBand* Made = AddBand(rbChild, &Class);
        // ParentBand is set as text through SetPropertyOf, so ParseValue resolves and class-checks
        // the name in a second change; with no band found the child gets no ParentBand.
        if (!ParentName.empty()) SetPropertyOf({Made}, "ParentBand", ParentName);
        return FDoc.Root()->FindComponent(Made->Name());
    }
    const bool Printable = Class.InheritsFrom(TQRPrintable::StaticClass());
    // A printable must land on a band; other classes, such as a table, are only owned by the form
    // and get no parent or bounds.
    if (Printable && !Band) throw EComponentError(Class.Name + " goes on a band: place it on one");
    TComponent* Made = nullptr;
    FDoc.Change([&]() {
        Made = Class.Create(FDoc.Root());
        Made->SetName(FDoc.UniqueName(Class));
        Made->SetDesigning(true);
        // Only printable controls are parented and sized here.
        if (auto* Control = dynamic_cast<TControl*>(Made); Control && Printable) {
            Control->SetParentComponent(Band);
            TRect R = B;
            // A drag under 4 pixels counts as a click and gets a 65 by 17 box from the point
            // clicked.
            if (R.Right - R.Left < 4) R.Right = R.Left + 65;
            if (R.Bottom - R.Top < 4) R.Bottom = R.Top + 17;
            // A label shows its name until it is given a caption.
            if (const TPropInfo* Caption = Class.FindProp("Caption");
                Caption && Caption->Kind == TPropKind::String && std::get<std::string>(Caption->Get(*Made)).empty() &&
                !Class.InheritsFrom(TQRDBText::StaticClass()))
                Caption->Set(*Made, Made->Name());
            SetBoundsAndSize(*Control, R);
        }
    });
    Select({Made});
    return Made;
}

TComponent* TDesignModel::PlaceField(const TClassInfo& Class, TTable& Table, const std::string& Field,
                                     TQRCustomBand& Band, TPoint At)
{
    // The texts of the field's first records, read from a table of its own.
    std::vector<std::string> Texts = {Field};
    {
        // A separate table opened on the same database and table names is read, so stepping
        // through records leaves the table on the form untouched.
        TTable Probe(nullptr);
        Probe.SetDatabaseName(Table.DatabaseName());
        Probe.SetTableName(Table.TableName());
        Probe.Open();
        TField* F = Probe.FindField(Field);
        // A missing field throws before the change starts, leaving the document as it was.
        if (!F) throw EDatabaseError(Table.Name() + ": Field '" + Field + "' not found");
        int N = 0;
        // At most 200 records are read; the field name is already in Texts, so the box is at least
        // as wide as the name.
        for (Probe.First(); !Probe.Eof() && N < 200; Probe.Next(), ++N) Texts.push_back(F->DisplayText());
    }
    TComponent* Made = nullptr;
    FDoc.Change([&]() {
        Made = Class.Create(FDoc.Root());
        auto* Control = dynamic_cast<TQRPrintable*>(Made);
        if (!Control) throw EComponentError(Class.Name + " is not a printable");
        Made->SetName(FDoc.UniqueName(Class));
        Made->SetDesigning(true);
        Control->SetParentComponent(&Band);
        SetPropValue(*Made, "DataSet", static_cast<TPersistent*>(&Table));
        SetPropValue(*Made, "DataField", Field);
        // A 96-dpi canvas with the control's font measures in design pixels: the width is the
        // widest text plus 4 (57 gives 61), the height a line with ascender and descender ("Ag")
        // plus 2.
        TCanvas Canvas(96);
        Canvas.SetFont(Control->Font());
        int W = 0;
        for (const std::string& T : Texts) W = std::max(W, Canvas.TextWidth(T));
        const int H = Canvas.TextHeight("Ag") + 2;
        // Only the top-left corner is snapped; the size stays as measured.
        SetBoundsAndSize(*Control, Bounds(Snap(At.X), Snap(At.Y), W + 4, H));
    });
    Select({Made});
    return Made;
}

void TDesignModel::Nudge(int DX, int DY, int DW, int DH)
{
    std::vector<TPlacement> Moves;
    // One nudge is one grid step when snapping, otherwise one pixel.
    const int Step = Snapping() ? FGrid : 1;
    for (TComponent* C : FSelection) {
        auto* Control = dynamic_cast<TControl*>(C);
        // The form and the report are never moved, and components that are not controls are
        // skipped.
        if (!Control || C == FDoc.Root() || dynamic_cast<TCustomQuickRep*>(C)) continue;
        TRect B = Control->BoundsRect();
        const bool IsBand = dynamic_cast<TQRCustomBand*>(C) != nullptr;
        // A band's place comes from BandLayout, so only its height is nudged.
        if (!IsBand) {
            // When moving along an axis while snapping, the edge is snapped first and then
            // stepped: grid 8, left 13, DX 1 gives 16 + 8 = 24, so an off-grid control lands on
            // the grid.
            const int L = (Snapping() && DX ? Snap(B.Left) : B.Left) + DX * Step;
            const int T = (Snapping() && DY ? Snap(B.Top) : B.Top) + DY * Step;
            B = Bounds(L, T, B.Right - B.Left, B.Bottom - B.Top);
            // Widening snaps the right edge the same way, and the width never falls below one
            // pixel.
            if (DW) B.Right = std::max(B.Left + 1, (Snapping() ? Snap(B.Right) : B.Right) + DW * Step);
        }
        if (DH) B.Bottom = std::max(B.Top + 1, (Snapping() ? Snap(B.Bottom) : B.Bottom) + DH * Step);
        Moves.push_back({Control, B, nullptr});
    }
    // All moves go through one Place, as a single change.
    if (!Moves.empty()) Place(Moves);
}

void TDesignModel::Place(const std::vector<TPlacement>& Placements)
{
    FDoc.Change([&]() {
        for (const TPlacement& P : Placements) {
            // Reparents only when a band is given and it is not the current parent.
            if (P.Band && P.Control->Parent() != P.Band) P.Control->SetParentComponent(P.Band);
            SetBoundsAndSize(*P.Control, P.Bounds);
        }
    });
    if (OnSelectionChanged) OnSelectionChanged();
}

void TDesignModel::Align(TAlign How)
{
    std::vector<TControl*> Controls;
    for (TComponent* C : FSelection)
        if (auto* P = dynamic_cast<TQRPrintable*>(C)) Controls.push_back(P);
    // With fewer than two printables there is nothing to align to.
    if (Controls.size() < 2) return;
    const TRect A = Controls.front()->BoundsRect();
    std::vector<TPlacement> Moves;
    for (size_t I = 1; I < Controls.size(); ++I) {
        TRect B = Controls[I]->BoundsRect();
        const int W = B.Right - B.Left, H = B.Bottom - B.Top;
        switch (How) {
        case TAlign::Lefts: B = Bounds(A.Left, B.Top, W, H); break;
        case TAlign::Rights: B = Bounds(A.Right - W, B.Top, W, H); break;
        case TAlign::Tops: B = Bounds(B.Left, A.Top, W, H); break;
        case TAlign::Bottoms: B = Bounds(B.Left, A.Bottom - H, W, H); break;
        // Centres use integer division: anchor 10 to 110 and width 40 give left 10 + (100 - 40) /
        // 2 = 40.
        case TAlign::HorzCentres: B = Bounds(A.Left + (A.Right - A.Left - W) / 2, B.Top, W, H); break;
        case TAlign::VertCentres: B = Bounds(B.Left, A.Top + (A.Bottom - A.Top - H) / 2, W, H); break;
        // Sizing keeps the left and top edges and takes the anchor's width or height.
        case TAlign::SameWidth: B = Bounds(B.Left, B.Top, A.Right - A.Left, H); break;
        case TAlign::SameHeight: B = Bounds(B.Left, B.Top, W, A.Bottom - A.Top); break;
        }
        Moves.push_back({Controls[I], B, nullptr});
    }
    Place(Moves);
}

void TDesignModel::BringToFront()
{
    TComponent* Root = FDoc.Root();
    if (!Root) return;
    TFormDocument::TTextEdit Edit;
    std::vector<std::string> Names;
    for (TComponent* C : FSelection) {
        if (C == Root) continue;
        // The order is kept per writer parent, starting from that parent's current child list the
        // first time it is met.
        TComponent* Parent = WriterParent(C, Root);
        if (!Edit.Order.count(Parent)) Edit.Order[Parent] = ChildrenOf(Parent, Root);
        auto& L = Edit.Order[Parent];
        L.erase(std::remove(L.begin(), L.end(), C), L.end());
        // Moving each to the end in selection order leaves the last selected frontmost.
        L.push_back(C);
        Names.push_back(C->Name());
    }
    if (Edit.Order.empty()) return;
    // The new order is written into the form text, then the same components are reselected by
    // name.
    FDoc.ChangeText(Edit);
    Remap(Names);
}

void TDesignModel::SendToBack()
{
    TComponent* Root = FDoc.Root();
    if (!Root) return;
    TFormDocument::TTextEdit Edit;
    std::vector<std::string> Names;
    // Walking the selection backwards and inserting each at the front keeps the selection's own
    // order: selected A then B gives A, B, then the rest.
    for (auto It = FSelection.rbegin(); It != FSelection.rend(); ++It) {
        TComponent* C = *It;
        if (C == Root) continue;
        TComponent* Parent = WriterParent(C, Root);
        if (!Edit.Order.count(Parent)) Edit.Order[Parent] = ChildrenOf(Parent, Root);
        auto& L = Edit.Order[Parent];
        L.erase(std::remove(L.begin(), L.end(), C), L.end());
        L.insert(L.begin(), C);
        // Names is built front-first too, so the reselection keeps the original order and anchor.
        Names.insert(Names.begin(), C->Name());
    }
    if (Edit.Order.empty()) return;
    FDoc.ChangeText(Edit);
    Remap(Names);
}

void TDesignModel::DeleteSelection()
{
    TComponent* Root = FDoc.Root();
    std::vector<TComponent*> Gone;
    for (TComponent* C : FSelection)
        if (C != Root && C != FDoc.Report()) Gone.push_back(C);
    if (Gone.empty()) return;
    std::vector<std::string> Names;
    // Names are taken before anything is freed; inside the change each is looked up again, and a
    // name no longer found is skipped.
    for (TComponent* C : Gone) Names.push_back(C->Name());
    // Nothing stays selected that the change frees (the change's listeners read the selection).
    FSelection.clear();
    FDoc.Change([&]() {
        for (const std::string& N : Names)
            if (TComponent* C = Root->FindComponent(N)) FDoc.Free(C);
    });
    // Selecting an empty list tells the listener once the change is done.
    Select({});
}

std::string TDesignModel::CopyText() const
{
    // The selected components that no other selected one holds.
    std::vector<TComponent*> Top;
    for (TComponent* C : FSelection) {
        if (C == FDoc.Root()) continue;
        bool Inside = false;
        // A component with any selected ancestor is left out, since the ancestor's text holds it:
        // a band and its label selected copy only the band.
        for (TComponent* P = C->GetParentComponent(); P; P = P->GetParentComponent())
            if (IsSelected(P)) Inside = true;
        if (!Inside) Top.push_back(C);
    }
    return FDoc.ObjectsText(Top);
}

TQRCustomBand* TDesignModel::TargetBand() const
{
    // The selection is searched in order: a selected band, else the band of a selected printable.
    for (TComponent* C : FSelection) {
        if (auto* B = dynamic_cast<TQRCustomBand*>(C)) return B;
        if (auto* P = dynamic_cast<TQRPrintable*>(C))
            if (P->ParentBand()) return P->ParentBand();
    }
    // Without one, the first detail band in print order, then the first band of any kind; nullptr
    // when there is no report or it has no bands.
    if (TCustomQuickRep* R = FDoc.Report())
        for (const TBandPlace& P : BandLayout(*R))
            if (P.Band->BandType() == rbDetail) return P.Band;
    if (TCustomQuickRep* R = FDoc.Report())
        if (!R->Bands().empty()) return R->Bands().front();
    return nullptr;
}

void TDesignModel::Paste(const std::string& Text)
{
    TComponent* Root = FDoc.Root();
    if (!Root) throw EReadError("no form is open to paste into");
    // The text's top-level objects, each renamed where its name is taken.
    std::set<std::string> Taken;
    auto NameFree = [&](const std::string& N) {
        // A name is free when neither the form nor its components use it and no earlier object of
        // this paste took it; Taken holds lower-case names so the check ignores case.
        return !Root->FindComponent(N) && !SameText(Root->Name(), N) && !Taken.count(LowerCase(N));
    };
    std::vector<std::string> Pasted;
    TFormDocument::TTextEdit Edit;
    std::istringstream In(Text);
    std::string Line, Block;
    int Depth = 0;
    TComponent* Target = nullptr;
    while (std::getline(In, Line)) {
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        const std::string T = Trim(Line);
        // The first word ends at a space, tab, colon, angle bracket or equals sign, so "object
        // Label1: TQRLabel" gives "object".
        const std::string First = T.substr(0, T.find_first_of(" :<>=\t"));
        if (SameText(First, "object")) {
            // object Name: TClass
            std::string Rest = Trim(T.substr(6));
            const size_t Colon = Rest.find(':');
            // A header without a colon has only a class; the empty name then gets a new one below.
            std::string Name = Colon == std::string::npos ? "" : Trim(Rest.substr(0, Colon));
            const std::string ClassName = Trim(Colon == std::string::npos ? Rest : Rest.substr(Colon + 1));
            const TClassInfo* Class = FindClass(ClassName);
            if (!Class) throw EReadError("the pasted text holds a component of unknown class '" + ClassName + "'");
            // The target is chosen per top-level object: bands go to the report, printables to
            // TargetBand, anything else to the form.
            if (Depth == 0) {
                if (Class->InheritsFrom(TCustomQuickRep::StaticClass()))
                    throw EReadError("a report cannot be pasted into a report");
                if (Class->InheritsFrom(TQRCustomBand::StaticClass()))
                    Target = FDoc.Report();
                else if (Class->InheritsFrom(TQRPrintable::StaticClass()))
                    Target = TargetBand();
                else
                    Target = Root;
                if (!Target) throw EReadError("there is no band to paste " + ClassName + " on");
            }
            if (Name.empty() || !NameFree(Name)) {
                Name = FDoc.UniqueName(*Class);
                // If the name UniqueName offers is still not free, for instance because an earlier
                // object of this paste took it, numbered names are tried from the class name less
                // its first letter: TQRLabel gives QRLabel1, QRLabel2 and on.
                for (int N = 1; !NameFree(Name); ++N) {
                    const std::string Base = Class->Name.size() > 1 ? Class->Name.substr(1) : Class->Name;
                    Name = Base + std::to_string(N);
                }
            }
            Taken.insert(LowerCase(Name));
            // Only top-level names are reselected after the paste; nested objects are renamed too.
            if (Depth == 0) Pasted.push_back(Name);
            const size_t Blanks = Line.find_first_not_of(" \t");
            // The header is rebuilt with the new name, keeping the line's indent.
            Line = Line.substr(0, Blanks) + "object " + Name + ": " + ClassName;
            ++Depth;
        } else if (SameText(First, "item") || SameText(First, "inherited") || SameText(First, "inline")) {
            ++Depth;
        } else if (SameText(First, "end")) {
            --Depth;
        }
        if (Depth == 0 && !Block.empty() && !SameText(First, "end")) continue;  // text between objects
        // Lines inside an object and its closing end are gathered; lines outside any object are
        // not copied.
        if (Depth > 0 || SameText(First, "end")) Block += Line + "\n";
        // When depth returns to zero, the whole top-level object with its nested ones is appended
        // to the text inserted under its target.
        if (Depth == 0 && !Block.empty()) {
            Edit.Insert[Target] += Block;
            Block.clear();
        }
        if (Depth < 0) throw EReadError("the pasted text has an 'end' without its object");
    }
    // Every error is raised before ChangeText, so a bad paste changes nothing.
    if (Depth != 0) throw EReadError("the pasted text ends inside an object");
    if (Pasted.empty()) throw EReadError("the clipboard holds no components (form text: object Name: TClass ... end)");
    FDoc.ChangeText(Edit);
    Remap(Pasted);
}

void TDesignModel::SetProperty(const std::string& Path, const std::string& Text)
{
    SetPropertyOf(FSelection, Path, Text);
}

void TDesignModel::SetProperties(const std::vector<std::pair<std::string, std::string>>& Values)
{
    // The selection is copied and its names saved before anything changes; Names is what the
    // selection is rebuilt from if the change fails.
    const std::vector<TComponent*> Components = FSelection;
    std::vector<std::string> Names;
    for (TComponent* C : Components) Names.push_back(C->Name());
    // Parse first, so that a wrong entry changes nothing.
    struct TSet {
        TComponent* Component;
        std::string Path;
        TPropValue Value;
    };
    std::vector<TSet> Sets;
    for (const auto& [Path, Text] : Values)
        for (TComponent* C : Components) {
            if (SameText(Path, "Name")) {
                // A form names its components by identifier: an empty name would write a header
                // without one and references that name nothing, which no reader takes back.
                const std::string Name = Trim(Text);
                if (!IsIdentifier(Name)) throw EConvertError("'" + Text + "' is not a valid component name");
                Sets.push_back({C, Path, Name});
                continue;
            }
            TPersistent* Holder = nullptr;
            // The path is resolved here only to learn the property's kind for parsing; it is
            // resolved again inside the change.
            const TPropInfo& Info = FindPropPath(*C, Path, Holder);
            // Parsed per component, since each component's class supplies its own property info.
            Sets.push_back({C, Path, ParseValue(Info, Text, FDoc.Root())});
        }
    try {
        // All sets run in one Change, entry by entry in the order given, each over every
        // component.
        FDoc.Change([&]() {
            for (TSet& S : Sets) {
                if (SameText(S.Path, "Name")) {
                    S.Component->SetName(std::get<std::string>(S.Value));
                    // Names then holds only the renamed component's new name, which a later
                    // failure reselects by.
                    Names = {S.Component->Name()};
                    continue;
                }
                TPersistent* Holder = nullptr;
                const TPropInfo& Info = FindPropPath(*S.Component, S.Path, Holder);
                // Event names go to the document rather than through a setter.
                if (Info.Kind == TPropKind::Event) {
                    FDoc.SetEventName(*S.Component, S.Path, std::get<std::string>(S.Value));
                } else if (auto* Data = dynamic_cast<TDataSet*>(Holder);
                           Data && Data->Active() && !SameText(S.Path, "Active")) {
                    // An open data set takes a new table or file closed, and opens again with it.
                    Data->Close();
                    Info.Set(*Holder, S.Value);
                    Data->Open();
                } else {
                    Info.Set(*Holder, S.Value);
                }
                // Each control touched is repainted.
                if (auto* Control = dynamic_cast<TControl*>(S.Component)) Control->Invalidate();
            }
        });
    } catch (...) {
        // The selection is rebuilt from the saved names before the error reaches the caller.
        Remap(Names);
        throw;
    }
    if (OnSelectionChanged) OnSelectionChanged();
}

void TDesignModel::SetPropertyOf(const std::vector<TComponent*>& Components, const std::string& Path,
                                 const std::string& Text)
{
    // The components become the selection, which SetProperties changes.
    FSelection = Components;
    // FSelection is assigned directly, without Select's notice; SetProperties tells the listener
    // once it has finished.
    SetProperties({{Path, Text}});
}

}  // namespace vela
