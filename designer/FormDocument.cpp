/*
 * Keeps a designer's form as live components together with the text they were read from, so that
 * writing back changes only what the designer touched. Read parses the text through the form
 * reader, cuts the reader's outline into per-line chunks, and records for each component a TObject
 * with its header, property and end chunks and the property values as read. TWriter walks the
 * component tree, copying chunks whose values still match and rewriting or inserting the rest,
 * while components with no record are written in full. Change, ChangeText, Settle, Undo and Redo
 * all compare or store whole texts in FSteps, with FNow holding the text of the current step.
 */
#include "FormDocument.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "DBTables.h"
#include "QRBands.h"

namespace vela {

const TClassInfo& TDesignRoot::StaticClass()
{
    // Built once on the first call and returned by reference afterwards: a creatable class derived
    // from TControl, so the reader can make it as a fallback root.
    static const TClassInfo Info = TClassBuilder<TDesignRoot>("TDesignRoot", &TControl::StaticClass()).Creatable();
    return Info;
}

namespace {

// Two spaces per level: depth 3 gives six spaces.
std::string Indent(int Depth) { return std::string(static_cast<size_t>(Depth) * 2, ' '); }

// Where the line of Offset starts when only blanks stand before Offset on it, else Offset.
size_t LineStartOf(const std::string& Text, size_t Offset)
{
    size_t I = Offset;
    while (I > 0 && (Text[I - 1] == ' ' || Text[I - 1] == '\t')) --I;
    return I == 0 || Text[I - 1] == '\n' ? I : Offset;
}

// The blanks a line starts with.
std::string LeadingBlanks(const std::string& Text, size_t LineStart)
{
    size_t I = LineStart;
    while (I < Text.size() && (Text[I] == ' ' || Text[I] == '\t')) ++I;
    return Text.substr(LineStart, I - LineStart);
}

// Every line of a multi-line value after its first gets Blanks in front.
std::string IndentLines(const std::string& Value, const std::string& Blanks)
{
    // With Blanks of four spaces, "<\n  item\n  end>" becomes "<\n      item\n      end>": the
    // first line stays where the caller puts it, and only characters following a '\n' are shifted.
    std::string R;
    for (char C : Value) {
        R += C;
        if (C == '\n') R += Blanks;
    }
    return R;
}

}  // namespace

// A property of the text last read: where its text lies, and what it is.
struct TFormDocument::TProp {
    std::string Path;  // lower case, as the designer's lines name it ("font.height")
    // Chunk to ChunkEnd is the property's whole piece, including comments and blank lines after
    // it; ValueBegin to ValueEnd is the value alone, so a changed value can be spliced between the
    // text before and after it.
    size_t Chunk = 0, ChunkEnd = 0, ValueBegin = 0, ValueEnd = 0;
    // True when the reader passed it by or its path no longer resolves; such a chunk is copied
    // back untouched.
    bool Skipped = false;
};

// An object of the text last read.
struct TFormDocument::TObject {
    // As the header had them; WriteObject compares Name with the current name to detect a rename.
    std::string Name, ClassName;
    size_t Chunk = 0, HeaderEnd = 0, HeaderChunkEnd = 0;  // the header: [Chunk, HeaderEnd)
    size_t Begin = 0;                                     // the 'object' keyword
    std::vector<TProp> Props;
    // The 'end' piece, copied after the children and any inserted text.
    size_t EndChunk = 0, EndChunkEnd = 0;
    std::map<std::string, TPropLine> Values;  // by lower-case path, as read
};

namespace {

// Declared ahead because CollectLines and CollectionText call each other.
std::string CollectionText(const TFormDocument& Doc, const TCollection& Coll);

// Appends one line for each published property of P, in AllProps order. A nested object adds no
// line of its own, only its members' lines under a dotted path such as "Font.Height". ParentStored
// passes down, so a member counts as stored only when every object above it is stored. EventHolder
// stays the top instance, so events of nested objects are looked up under that instance.
void CollectLines(const TFormDocument& Doc, const TPersistent& P, const TPersistent& EventHolder,
                  const std::string& Prefix, bool ParentStored, std::vector<TPropLine>& Out)
{
    for (const TPropInfo* Info : P.ClassType().AllProps()) {
        // True only when a Stored function exists and refuses; this separates a rule leaving the
        // property out from a value that is merely at its default.
        const bool RuleSaysNo = Info->Stored && !Info->Stored(P);
        const bool Stored = ParentStored && Info->IsStored(P);
        const std::string Path = Prefix + Info->Name;
        switch (Info->Kind) {
        case TPropKind::Object:
            if (const TPersistent* Nested = std::get<TPersistent*>(Info->Get(P)))
                CollectLines(Doc, *Nested, EventHolder, Path + ".", Stored, Out);
            continue;
        case TPropKind::Collection: {
            const auto* Coll = dynamic_cast<const TCollection*>(std::get<TPersistent*>(Info->Get(P)));
            if (!Coll) continue;
            // A collection is stored only when it has items; its value is the whole bracketed text
            // of the items.
            Out.push_back({Path, CollectionText(Doc, *Coll), Stored && Coll->Count() > 0, RuleSaysNo});
            continue;
        }
        case TPropKind::Event: {
            const std::string Name = Doc.EventName(EventHolder, Path);
            // The value comes from the document's name table, not from the instance: stored when a
            // method name is bound, the parent is stored, and no rule refuses.
            Out.push_back({Path, Name, ParentStored && !Name.empty() && !RuleSaysNo, RuleSaysNo});
            continue;
        }
        default: Out.push_back({Path, PropValueText(*Info, Info->Get(P)), Stored, RuleSaysNo});
        }
    }
}

// A collection as the form writer writes it, its lines indented from the property's line.
std::string CollectionText(const TFormDocument& Doc, const TCollection& Coll)
{
    // One item whose only stored line is Width = 10 gives "<\n  item\n    Width = 10\n  end>"; an
    // empty collection gives "<>". Each item is its own event holder and starts out as stored.
    std::string R = "<";
    for (int I = 0; I < Coll.Count(); ++I) {
        R += "\n  item";
        std::vector<TPropLine> Lines;
        CollectLines(Doc, *Coll.Items(I), *Coll.Items(I), "", true, Lines);
        for (const TPropLine& L : Lines)
            if (L.Stored) R += "\n    " + L.Path + " = " + IndentLines(L.Value, "    ");
        R += "\n  end";
    }
    return R + ">";
}

}  // namespace

// Writes the document's components, keeping the text of what did not change.
class TFormDocument::TWriter {
public:
    // Edit is optional; when it is given, it supplies the text to insert and the child orders. The
    // writer only reads the document and builds FOut.
    TWriter(const TFormDocument& Doc, const TTextEdit* Edit) : FDoc(Doc), FEdit(Edit) {}

    std::string Write()
    {
        WriteObject(*FDoc.FRoot, 0);
        return FOut;
    }

private:
    const std::string& Base() const { return FDoc.FBase; }

    // An order given in the edit wins outright. Otherwise the children come from GetChildren and
    // are sorted by where their 'object' keyword stood in the base text. Components with no record
    // sort at FBase.size(), after every read one, and stable_sort keeps them in GetChildren order
    // among themselves.
    std::vector<TComponent*> Children(const TComponent& C) const
    {
        if (FEdit) {
            auto It = FEdit->Order.find(&C);
            if (It != FEdit->Order.end()) return It->second;
        }
        std::vector<TComponent*> R;
        C.GetChildren([&](TComponent* Child) { R.push_back(Child); }, FDoc.FRoot.get());
        // Those read from the text in the order the text had them (a table after the report
        // stays there), the new ones after them in the order they were made.
        auto Where = [&](const TComponent* Child) {
            auto It = FDoc.FObjects.find(Child);
            return It == FDoc.FObjects.end() ? FDoc.FBase.size() : It->second->Begin;
        };
        std::stable_sort(R.begin(), R.end(),
                         [&](const TComponent* A, const TComponent* B) { return Where(A) < Where(B); });
        return R;
    }

    // A component without a record is new and is written in full. A read one reuses its chunks, in
    // this order: header, the rest of the header line, properties, children, inserted text, then
    // its 'end' chunk.
    void WriteObject(const TComponent& C, int Depth)
    {
        auto It = FDoc.FObjects.find(&C);
        if (It == FDoc.FObjects.end()) {
            WriteNew(C, Depth);
            return;
        }
        const TObject& O = *It->second;
        // The indentation of the header's line; properties added inside it get two more spaces.
        // When the keyword is not first on its line, LineStartOf returns O.Begin itself and Blanks
        // comes out empty.
        const std::string Blanks = LeadingBlanks(Base(), LineStartOf(Base(), O.Begin));
        // The header, with the name as it is now.
        if (C.Name() == O.Name) {
            FOut += Base().substr(O.Chunk, O.HeaderEnd - O.Chunk);
        } else {
            // On a rename, only the text before the keyword is kept and the header is rebuilt from
            // the current name and the class read, so a program's own class name survives. An
            // empty name writes the class alone.
            FOut += Base().substr(O.Chunk, O.Begin - O.Chunk);
            FOut += "object " + (C.Name().empty() ? O.ClassName : C.Name() + ": " + O.ClassName);
        }
        // What follows the header on its line (and comments after it).
        FOut += Base().substr(O.HeaderEnd, O.HeaderChunkEnd - O.HeaderEnd);

        WriteProps(C, O, Blanks + "  ");
        for (TComponent* Child : Children(C)) WriteObject(*Child, Depth + 1);
        WriteInserted(C, Blanks + "  ");
        FOut += Base().substr(O.EndChunk, O.EndChunkEnd - O.EndChunk);
    }

    // Keeps the text's own order of properties. Each read property is copied (unchanged value,
    // unknown path, or skipped), dropped (now refused by a rule, or empty and no longer stored),
    // or rewritten in place. Every kept line is tagged with the declaration index of the last
    // known property at or before it, and the second loop uses these tags to place newly stored
    // properties.
    void WriteProps(const TComponent& C, const TObject& O, const std::string& Blanks)
    {
        const std::vector<TPropLine> Now = FDoc.PropLines(C);
        std::map<std::string, size_t> Order;  // lower-case path -> declaration index
        // Lower-cased to match TProp::Path, so a path written "FONT.HEIGHT" in the text still
        // finds Font.Height.
        for (size_t I = 0; I < Now.size(); ++I) Order[LowerCase(Now[I].Path)] = I;

        struct TOut {
            long Order;
            std::string Text;
        };
        std::vector<TOut> Lines;
        std::set<std::string> Written;
        // -1 so lines before any known property count as coming before declaration index 0.
        long Last = -1;
        for (const TProp& P : O.Props) {
            auto N = Order.find(P.Path);
            if (P.Skipped || N == Order.end()) {
                // Copied verbatim and tagged with the previous known index, so it stays attached
                // to the line before it.
                Lines.push_back({Last, Base().substr(P.Chunk, P.ChunkEnd - P.Chunk)});
                continue;
            }
            Written.insert(P.Path);
            Last = static_cast<long>(N->second);
            const TPropLine& Cur = Now[N->second];
            auto Was = O.Values.find(P.Path);
            // Unchanged since the read: the original chunk keeps its exact spelling and its
            // trailing comments.
            if (Was != O.Values.end() && Was->second.Value == Cur.Value) {
                Lines.push_back({Last, Base().substr(P.Chunk, P.ChunkEnd - P.Chunk)});
            } else if (Cur.RuleSaysNo || (Cur.Value.empty() && !Cur.Stored)) {
                // Left out now (a font that follows its parent again, an event taken off).
            } else {
                const std::string Line = Base().substr(P.Chunk, P.ChunkEnd - P.Chunk);
                // The new value's later lines take the blanks of this property's own line, so a
                // multi-line value lines up under it.
                const std::string LineBlanks = LeadingBlanks(Base(), P.Chunk);
                Lines.push_back({Last, Line.substr(0, P.ValueBegin - P.Chunk) + IndentLines(Cur.Value, LineBlanks) +
                                           Line.substr(P.ValueEnd - P.Chunk)});
            }
        }
        // Properties that became stored and were not in the text, among their neighbours.
        for (size_t I = 0; I < Now.size(); ++I) {
            const TPropLine& Cur = Now[I];
            const std::string Key = LowerCase(Cur.Path);
            // Skips properties already placed and those that are not stored now.
            if (!Cur.Stored || Written.count(Key)) continue;
            auto Was = O.Values.find(Key);
            // Its value has not changed since the read, so the text leaving it out still stands.
            if (Was != O.Values.end() && Was->second.Value == Cur.Value) continue;  // as the text was
            const std::string Text = Blanks + Cur.Path + " = " + IndentLines(Cur.Value, Blanks) + "\n";
            // After the last line declared before it (at the top when there is none).
            size_t At = 0;
            // With kept lines tagged -1, 2 and 5 and a new property of index 4, At ends at 2, so
            // the new line lands after the one tagged 2 and before the one tagged 5.
            for (size_t L = 0; L < Lines.size(); ++L)
                if (Lines[L].Order < static_cast<long>(I)) At = L + 1;
            // The inserted line carries its own index, so later insertions can be placed after it.
            Lines.insert(Lines.begin() + static_cast<long>(At), {static_cast<long>(I), Text});
        }
        for (const TOut& L : Lines) FOut += L.Text;
    }

    // Writes a component that has no text to keep, indented by depth: its header, each stored
    // property, its children (which go through WriteObject like any others), the inserted text and
    // 'end'.
    void WriteNew(const TComponent& C, int Depth)
    {
        FOut += Indent(Depth) + "object " + (C.Name().empty() ? C.ClassName() : C.Name() + ": " + C.ClassName()) + "\n";
        const std::string Blanks = Indent(Depth + 1);
        for (const TPropLine& L : FDoc.PropLines(C))
            if (L.Stored) FOut += Blanks + L.Path + " = " + IndentLines(L.Value, Blanks) + "\n";
        for (TComponent* Child : Children(C)) WriteObject(*Child, Depth + 1);
        WriteInserted(C, Blanks);
        FOut += Indent(Depth) + "end\n";
    }

    // Each line of the edit's text for C gets Blanks in front, except empty lines, so pasted
    // objects nest one level inside C; every line written ends with a newline.
    void WriteInserted(const TComponent& C, const std::string& Blanks)
    {
        if (!FEdit) return;
        auto It = FEdit->Insert.find(&C);
        if (It == FEdit->Insert.end()) return;
        std::istringstream In(It->second);
        std::string Line;
        while (std::getline(In, Line)) FOut += (Line.empty() ? "" : Blanks) + Line + "\n";
    }

    const TFormDocument& FDoc;
    const TTextEdit* FEdit;
    std::string FOut;
};

TFormDocument::TFormDocument() = default;
TFormDocument::~TFormDocument()
{
    FObjects.clear();
    FRoot.reset();
}

TReadOptions TFormDocument::ReadOptions(std::vector<std::string>* Warnings, TFormOutline* Outline)
{
    TReadOptions Options;
    // Unregistered root classes are read as TDesignRoot, and events are not bound to methods; the
    // document keeps them by name instead.
    Options.FallbackRootClass = &TDesignRoot::StaticClass();
    Options.IgnoreUnboundEvents = true;
    // Warnings are collected only when a vector is given.
    if (Warnings) Options.Warning = [Warnings](const std::string& W) { Warnings->push_back(W); };
    Options.Outline = Outline;
    // A table or query stored active that cannot open (a file or database alias missing here)
    // stays closed: the form is still to be designed.
    Options.BeforeLoaded = [Warnings](TComponent& Root) {
        for (int I = 0; I < Root.ComponentCount(); ++I) {
            auto* Table = dynamic_cast<TTable*>(Root.Components(I));
            auto* Query = dynamic_cast<TQuery*>(Root.Components(I));
            if (!Table && !Query) continue;
            try {
                if (Table) {
                    TTable Probe(nullptr);
                    Probe.SetDatabaseName(Table->DatabaseName());
                    Probe.SetTableName(Table->TableName());
                    Probe.SetIndexName(Table->IndexName());
                    Probe.Open();
                } else {
                    TQuery Probe(nullptr);
                    Probe.SetDatabaseName(Query->DatabaseName());
                    Probe.SetSQL(Query->SQL());
                    Probe.Params()->Assign(*Query->Params());
                    Probe.Open();
                }
            } catch (const std::exception& E) {
                TDBDataSet* DataSet = Table ? static_cast<TDBDataSet*>(Table) : Query;
                DataSet->SetActive(false);
                if (Warnings) Warnings->push_back(DataSet->Name() + " stays closed: " + E.what());
            }
        }
    };
    return Options;
}

// Parses into a new root, and assigns no member until the whole outline has been worked through,
// so an error from the reader leaves the document as it was. KeepSteps keeps the undo history;
// otherwise the history restarts with this text as its only step.
void TFormDocument::Read(const std::string& Text, bool KeepSteps)
{
    std::vector<std::string> Warnings;
    TFormOutline Outline;
    std::unique_ptr<TComponent> Root = ReadComponentText(Text, ReadOptions(&Warnings, &Outline));
    Root->SetDesigning(true);

    // Cut the text into pieces, one for each item, from the start of its line (when only blanks
    // stand before it) to the start of the next: comments and blank lines go with the item before.
    std::vector<size_t> Starts;
    for (size_t I = 0; I < Outline.Items.size(); ++I)
        Starts.push_back(I == 0 ? 0 : LineStartOf(Outline.Text, Outline.Items[I].Begin));
    Starts.push_back(Outline.Text.size());

    std::map<const TComponent*, std::unique_ptr<TObject>> Objects;
    std::map<std::pair<const TPersistent*, std::string>, std::string> Events;
    for (size_t I = 0; I < Outline.Items.size(); ++I) {
        const TFormOutlineItem& Item = Outline.Items[I];
        // The record is made the first time a component appears; its header, properties and end
        // all share it through the component pointer.
        std::unique_ptr<TObject>& O = Objects[Item.Component];
        if (!O) O = std::make_unique<TObject>();
        switch (Item.Kind) {
        case TFormOutlineItem::Object:
            O->Name = Item.Name;
            O->ClassName = Item.ClassName;
            O->Chunk = Starts[I];
            O->Begin = Item.Begin;
            O->HeaderEnd = Item.End;
            O->HeaderChunkEnd = Starts[I + 1];
            break;
        case TFormOutlineItem::Property: {
            TProp P;
            P.Path = LowerCase(Item.Name);
            P.Chunk = Starts[I];
            P.ChunkEnd = Starts[I + 1];
            P.ValueBegin = Item.ValueBegin;
            P.ValueEnd = Item.End;
            P.Skipped = Item.Skipped;
            if (!Item.Skipped) {
                TPersistent* Holder = nullptr;
                try {
                    const TPropInfo& Info = FindPropPath(*Item.Component, Item.Name, Holder);
                    if (Info.Kind == TPropKind::Event) {
                        const std::string Method = Outline.Text.substr(Item.ValueBegin, Item.End - Item.ValueBegin);
                        // Bindings are taken from the raw value text, with nil meaning none, and
                        // are keyed by component and lower-case path as EventName looks them up.
                        if (!SameText(Method, "nil")) Events[{Item.Component, P.Path}] = Method;
                    }
                } catch (const Exception&) {
                    P.Skipped = true;
                }
            }
            O->Props.push_back(std::move(P));
            break;
        }
        case TFormOutlineItem::ObjectEnd:
            O->EndChunk = Starts[I];
            O->EndChunkEnd = Starts[I + 1];
            break;
        }
    }

    // Everything read; take it over and note each property's value as read.
    FObjects.clear();
    // FEvents is set before the loop below because PropLines takes event values from it.
    FEvents = std::move(Events);
    FRoot = std::move(Root);
    FObjects = std::move(Objects);
    FBase = std::move(Outline.Text);
    FWarnings = std::move(Warnings);
    for (auto& [C, O] : FObjects)
        for (TPropLine& L : PropLines(*C)) O->Values[LowerCase(L.Path)] = std::move(L);
    // The step holds the text given, not Text().
    FNow = Text;
    if (!KeepSteps) {
        FSteps = {FNow};
        FStep = 0;
    }
    // Listeners learn that pointers to the old components are gone.
    if (OnReloaded) OnReloaded();
}

void TFormDocument::NewReport(const TClassInfo& ReportClass)
{
    // A leading T is dropped: a class named TMyReport gives MyReport1.
    const std::string Name = ReportClass.Name.substr(ReportClass.Name[0] == 'T' ? 1 : 0) + "1";
    // The new report goes through Read like any form, so it gets a base text and an outline to
    // keep.
    Read("object " + Name + ": " + ReportClass.Name +
             "\n  Left = 0\n  Top = 0\n  Width = 794\n  Height = 1123\n"
             "  Frame.Color = clBlack\n  Frame.DrawTop = False\n  Frame.DrawBottom = False\n"
             "  Frame.DrawLeft = False\n  Frame.DrawRight = False\n"
             "  Font.Charset = DEFAULT_CHARSET\n  Font.Color = clWindowText\n  Font.Height = -13\n"
             "  Font.Name = 'Arial'\n  Font.Style = []\n"
             "  Page.Values = (100 2970 100 2100 100 100 0)\n"
             "end\n",
         false);
    // No file name and nothing unsaved: the new text counts as saved.
    FFileName.clear();
    FSaved = FNow;
    if (OnChanged) OnChanged();
}

void TFormDocument::Load(const std::string& Text)
{
    // When Read throws, the lines after it do not run, so FSaved and FFileName keep their values
    // too.
    Read(Text, false);
    FSaved = FNow;
    FFileName.clear();
    if (OnChanged) OnChanged();
}

void TFormDocument::LoadFile(const std::string& FileName)
{
    // ReadFormFile hands the file's text to Read; FSaved then takes FNow, the text that was read.
    ReadFormFile(FileName, [this](const std::string& Text) { Read(Text, false); });
    FSaved = FNow;
    FFileName = FileName;
    if (OnChanged) OnChanged();
}

void TFormDocument::SaveFile(const std::string& FileName)
{
    // The text is produced once and the same string becomes FSaved, so Modified is false right
    // after saving.
    const std::string Now = Text();
    SaveFileText(FileName, Now);
    FFileName = FileName;
    FSaved = Now;
    if (OnChanged) OnChanged();
}

std::string TFormDocument::Text() const
{
    if (!FRoot) return "";
    return TWriter(*this, nullptr).Write();
}

// Compares texts: an edit undone by hand back to the saved text reads as unmodified.
bool TFormDocument::Modified() const { return FRoot && FNow != FSaved; }

TCustomQuickRep* TFormDocument::Report() const
{
    if (!FRoot) return nullptr;
    if (auto* R = dynamic_cast<TCustomQuickRep*>(FRoot.get())) return R;
    // Only components the root owns directly are searched, in ownership order.
    for (int I = 0; I < FRoot->ComponentCount(); ++I)
        if (auto* R = dynamic_cast<TCustomQuickRep*>(FRoot->Components(I))) return R;
    return nullptr;
}

// Equal text makes no step. Otherwise redo steps after FStep are dropped and the new text is
// appended: with steps A, B, C at FStep 1, taking D leaves A, B, D at FStep 2.
void TFormDocument::Took(const std::string& Text)
{
    if (Text == FNow) return;
    FSteps.resize(FStep + 1);
    FSteps.push_back(Text);
    FStep = FSteps.size() - 1;
    FNow = Text;
}

void TFormDocument::Change(const std::function<void()>& Fn)
{
    if (!FRoot) return;
    // The current step's text; when Fn throws, it is read back with the history kept, listeners
    // are told, and the exception passes on.
    const std::string Before = FNow;
    try {
        Fn();
    } catch (...) {
        Read(Before, true);
        if (OnChanged) OnChanged();
        throw;
    }
    // A new step is added only when the written text differs.
    Took(Text());
    if (OnChanged) OnChanged();
}

void TFormDocument::ChangeText(const TTextEdit& Edit)
{
    if (!FRoot) return;
    const std::string Before = FNow;
    // The edit exists only in the written text: the writer applies the insertions and orders, and
    // reading the result back makes the new components.
    const std::string After = TWriter(*this, &Edit).Write();
    try {
        Read(After, true);
    } catch (...) {
        // The document is as it was (Read takes nothing over when it fails).
        throw;
    }
    // The text read is the step; what the writer makes of it again is the same text.
    FNow = Before;
    Took(After);
    if (OnChanged) OnChanged();
}

bool TFormDocument::Settle()
{
    if (!FRoot) return false;
    const std::string Now = Text();
    if (Now == FNow) return false;
    FNow = Now;
    // The current step is overwritten in place, so undo comes back to the settled text and not to
    // the one before.
    FSteps[FStep] = Now;
    return true;
}

void TFormDocument::Undo()
{
    if (!CanUndo()) return;
    --FStep;
    // The previous step is read with the history kept; Read sets FNow to that step's text.
    Read(FSteps[FStep], true);
    if (OnChanged) OnChanged();
}

void TFormDocument::Redo()
{
    if (!CanRedo()) return;
    ++FStep;
    // The next step is read with the history kept.
    Read(FSteps[FStep], true);
    if (OnChanged) OnChanged();
}

void TFormDocument::Free(TComponent* Component)
{
    // Null and the root are ignored.
    if (!Component || Component == FRoot.get()) return;
    if (auto* Control = dynamic_cast<TControl*>(Component))
        while (Control->ControlCount() > 0) {
            TControl* Child = Control->Controls(Control->ControlCount() - 1);
            // Controls the root owns are freed in turn, starting with the last one; any others are
            // only unparented, not deleted here.
            if (Child->Owner() == FRoot.get()) {
                Free(Child);
            } else {
                Child->SetParent(nullptr);
            }
        }
    // The text record and every event binding held by the component are dropped before it is
    // deleted, so no stale pointer remains as a key.
    FObjects.erase(Component);
    for (auto It = FEvents.begin(); It != FEvents.end();)
        It = It->first.first == Component ? FEvents.erase(It) : std::next(It);
    delete Component;
}

std::string TFormDocument::EventName(const TPersistent& Holder, const std::string& Path) const
{
    // Paths are matched in lower case, so "OnPrint" and "onprint" name the same binding.
    auto It = FEvents.find({&Holder, LowerCase(Path)});
    return It == FEvents.end() ? std::string() : It->second;
}

void TFormDocument::SetEventName(const TPersistent& Holder, const std::string& Path, const std::string& Method)
{
    // An empty method name removes the binding.
    if (Method.empty())
        FEvents.erase({&Holder, LowerCase(Path)});
    else
        FEvents[{&Holder, LowerCase(Path)}] = Method;
}

std::vector<TPropLine> TFormDocument::PropLines(const TPersistent& Instance) const
{
    std::vector<TPropLine> Out;
    // The instance is its own event holder, with no path prefix, and starts out as stored.
    CollectLines(*this, Instance, Instance, "", true, Out);
    return Out;
}

// Every component is written as new, ignoring its base text, with its children in GetChildren
// order rather than text order.
std::string TFormDocument::ObjectsText(const std::vector<TComponent*>& Components) const
{
    std::string R;
    for (TComponent* C : Components) {
        // Written as new: the clipboard's text stands on its own.
        std::string Out;
        struct TNewWriter {
            const TFormDocument& Doc;
            std::string& Out;
            void Write(const TComponent& C, int Depth)
            {
                Out += Indent(Depth) + "object " +
                       (C.Name().empty() ? C.ClassName() : C.Name() + ": " + C.ClassName()) + "\n";
                const std::string Blanks = Indent(Depth + 1);
                for (const TPropLine& L : Doc.PropLines(C))
                    if (L.Stored) Out += Blanks + L.Path + " = " + IndentLines(L.Value, Blanks) + "\n";
                C.GetChildren([&](TComponent* Child) { Write(*Child, Depth + 1); }, Doc.Root());
                Out += Indent(Depth) + "end\n";
            }
        };
        TNewWriter{*this, Out}.Write(*C, 0);
        R += Out;
    }
    return R;
}

std::string TFormDocument::UniqueName(const TClassInfo& Class) const
{
    // The leading T is dropped only when more follows it: with Label1 and Label2 taken, class
    // TLabel gives Label3. The root's own name is also avoided, compared without regard to case.
    const std::string Base = Class.Name.size() > 1 && Class.Name[0] == 'T' ? Class.Name.substr(1) : Class.Name;
    for (int N = 1;; ++N) {
        const std::string Name = Base + std::to_string(N);
        if (!FRoot || (!FRoot->FindComponent(Name) && !SameText(FRoot->Name(), Name))) return Name;
    }
}

}  // namespace vela
