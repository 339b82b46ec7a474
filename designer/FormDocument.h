// The report form a designer edits: its components, read from a form file or made new, the text
// it writes back, and the steps that undo and redo take.
//
// What the designer did not change keeps its text: the document remembers where each object and
// property stood in the text it was read from (the form reader's outline) and what each
// property's value was then, and writes an unchanged property, an object's header and its 'end'
// exactly as they were (floats, explicit defaults, comments, a program's own root class and the
// root's properties that the designer does not know, event bindings to methods it cannot see).
// A changed property is written in its place, a property that became stored is added among its
// neighbours in declaration order, and new components are written as the form writer writes them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "QRReport.h"
#include "Streaming.h"

namespace vela {

// A published property as the designer writes it: its dotted path, its value as a form writes it,
// and whether the form writer would write it.
struct TPropLine {
    std::string Path;
    std::string Value;
    bool Stored = false;
    // Left out by a stored rule (a font while ParentFont is True), not by its default.
    bool RuleSaysNo = false;
};

// The root class of forms whose own class is not registered (a program's form class, TFQR): a
// plain control that holds what the form holds.
class TDesignRoot : public TControl {
    VELA_CLASS(TDesignRoot)
public:
    explicit TDesignRoot(TComponent* AOwner) : TControl(AOwner) {}
};

class TFormDocument {
public:
    TFormDocument();
    ~TFormDocument();
    TFormDocument(const TFormDocument&) = delete;
    TFormDocument& operator=(const TFormDocument&) = delete;

    // A new report: a root of ReportClass with an A4 page, named after its class (QuickRep1).
    void NewReport(const TClassInfo& ReportClass);
    // Reads a form; on an error (EReadError with the line and the token, or the table's error
    // when a table stored active cannot open) the document stays as it was.
    void Load(const std::string& Text);
    void LoadFile(const std::string& FileName);
    // Writes the form through the project's safe file writing (SaveFileText): the old file stays
    // until the new one is complete. The document then is the file's, unmodified.
    void SaveFile(const std::string& FileName);

    // The form text of the document now.
    std::string Text() const;
    const std::string& FileName() const { return FFileName; }
    bool Modified() const;
    // Warnings of the last read (a root class read as TDesignRoot, properties it skipped).
    const std::vector<std::string>& Warnings() const { return FWarnings; }

    TComponent* Root() const { return FRoot.get(); }
    // The report the designer shows: the root when it is one, else the first report the root owns.
    TCustomQuickRep* Report() const;

    // Runs Fn, which changes the components, as one step that can be undone. When Fn raises, the
    // document is read back as it was before and the error passes on.
    void Change(const std::function<void()>& Fn);
    // A change made on the text: the form is written with Edit's changes and read back (pasting,
    // reordering). Errors as Load's; the document is then as it was.
    struct TTextEdit {
        // Form text of objects to write inside a component, before its 'end'.
        std::map<const TComponent*, std::string> Insert;
        // The order the children of a component are written in (print order of a band's printables).
        std::map<const TComponent*, std::vector<TComponent*>> Order;
    };
    void ChangeText(const TTextEdit& Edit);

    // Frees a component (with the controls it holds) inside a change, and forgets its text.
    void Free(TComponent* Component);

    // Takes in what changed the components outside a change (a framed data text whose AutoSize
    // is on drops its frame settings when it is painted): the step now holds the text as it is,
    // so that Modified tells the truth and undo comes back to it. No new step. True when the
    // text changed.
    bool Settle();

    bool CanUndo() const { return FStep > 0; }
    bool CanRedo() const { return FStep + 1 < FSteps.size(); }
    void Undo();
    void Redo();

    // Told after the components were made anew (a read, an undo or redo, a text change, a failed
    // change): pointers to the old ones are gone.
    std::function<void()> OnReloaded;
    // Told after every change, undo and redo.
    std::function<void()> OnChanged;

    // Events are kept by method name (the designer has no methods to bind them to).
    std::string EventName(const TPersistent& Holder, const std::string& Path) const;
    void SetEventName(const TPersistent& Holder, const std::string& Path, const std::string& Method);

    // The properties the designer writes for an object, in declaration order (nested objects as
    // dotted paths).
    std::vector<TPropLine> PropLines(const TPersistent& Instance) const;
    // The form text of components (each with what is written inside it), as the clipboard holds it.
    std::string ObjectsText(const std::vector<TComponent*>& Components) const;

    // A name no component of the root has: the class's name without its T, numbered from 1.
    std::string UniqueName(const TClassInfo& Class) const;

    // How a form is read for the designer (a root of an unregistered class is read as a
    // TDesignRoot, events stay unbound); Outline receives the outline.
    static TReadOptions ReadOptions(std::vector<std::string>* Warnings, TFormOutline* Outline);

private:
    struct TProp;
    struct TObject;
    class TWriter;
    void Read(const std::string& Text, bool KeepSteps);
    void Took(const std::string& Text);

    std::unique_ptr<TComponent> FRoot;
    std::string FBase;  // the text last read, which the outline's offsets point into
    std::map<const TComponent*, std::unique_ptr<TObject>> FObjects;
    std::map<std::pair<const TPersistent*, std::string>, std::string> FEvents;
    std::vector<std::string> FWarnings;
    std::string FFileName;
    std::string FSaved;  // the text as last saved or opened
    std::vector<std::string> FSteps;
    size_t FStep = 0;
    std::string FNow;  // Text() after the last step
};

}  // namespace vela
