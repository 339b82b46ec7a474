// Form files: components streamed as text.
//
//   object Name: TClass
//     Prop = value
//     Nested.Prop = value
//     object Child: TChildClass
//       ...
//     end
//   end
//
// Values: integers (decimal or $hex), floats, strings ('It''s', #13 character codes, pieces joined
// by '+' across lines), identifiers (True/False, enumeration values, colour names, component and
// method names), sets [a, b], lists ( ... ), collections < item ... end >, binary { hex }.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"

namespace vela {

// How deep objects, lists and collections may nest in a form: deeper nesting is a read error
// (a form a designer writes nests a few levels; this bound keeps a damaged or hostile file from
// exhausting the stack).
constexpr int MaxFormNesting = 256;

// Where the objects and properties of a form stood in its text, as the reader found them: for a
// program that writes a form back changing only what it changed (a designer keeps the text of
// everything else, among it the properties of a root read as FallbackRootClass that this class
// does not publish, and event bindings it could not make).
struct TFormOutlineItem {
    enum TKind { Object, Property, ObjectEnd };
    TKind Kind = Object;
    // Object, ObjectEnd: the component; Property: the component the property was read into.
    TComponent* Component = nullptr;
    std::string Name;       // Object: the component's name; Property: as written ("Font.Height")
    std::string ClassName;  // Object: the class as written
    bool Skipped = false;   // Property: skipped (the fallback root does not publish it)
    size_t Begin = 0;       // the offset of the item's first token ('object', the name, 'end')
    // Object: just past the class name; Property: the offset of the value's first token.
    size_t ValueBegin = 0;
    size_t End = 0;  // just past the item's last token ('end', the value's last)
};

struct TFormOutline {
    std::string Text;                     // the form as read (a UTF-16 or UTF-32 text as UTF-8)
    std::vector<TFormOutlineItem> Items;  // in the order of the text; offsets into Text
};

struct TReadOptions {
    // When set, a root class that is not registered is read as this class, and properties of the
    // root that this class does not publish are skipped with a warning. Used by tools that read
    // any form for the components it holds.
    const TClassInfo* FallbackRootClass = nullptr;
    // When true, an event whose method the root does not publish is left unassigned with a
    // warning instead of failing the read.
    bool IgnoreUnboundEvents = false;
    // Receives warnings (one line each, no newline). Warnings are dropped when unset.
    std::function<void(const std::string&)> Warning;
    // Called with the root once the whole form has been read and its references resolved, before
    // any component's Loaded: a tool adjusts what was read there (a table pointed at another
    // folder before a stored Active opens it). An exception from it fails the read like any
    // other error.
    std::function<void(TComponent& Root)> BeforeLoaded;
    // When set, receives the outline of the form once it has been read without error (it is
    // left as it was when the read fails).
    TFormOutline* Outline = nullptr;
};

// Reads a form and returns its root component, created by its registered class with no owner.
// EReadError naming the line and the offending token when the text is not a valid form;
// everything created so far is freed then.
std::unique_ptr<TComponent> ReadComponentText(const std::string& Text, const TReadOptions& Options = {});

// Reads a form into an existing root (a form object created in code). The class named in the
// form must be the root's class or one of its ancestors. On error the components created by the
// read are freed; the root itself stays with the caller.
void ReadComponentTextInto(TComponent& Root, const std::string& Text, const TReadOptions& Options = {});

// The same for a file (UTF-8); EReadError names the file too.
std::unique_ptr<TComponent> ReadComponentFile(const std::string& FileName, const TReadOptions& Options = {});

// A property's value as a form file writes it: True, -11, clRed, $00FF8000, 'It''s', tvCenter,
// [fsBold], (100 2970), a component's name. Not for Object and Collection properties.
std::string PropValueText(const TPropInfo& Prop, const TPropValue& Value);

// Writes Root, its published properties (ancestors' first, values equal to their default left
// out) and the components written inside it (GetChildren), as form text.
std::string WriteComponentText(const TComponent& Root);
// Writes the form text to a file, as SaveFileText does. EWriteError.
void WriteComponentFile(const TComponent& Root, const std::string& FileName);

// Reads a whole file; EOSError naming the file when it cannot be read.
std::string LoadFileText(const std::string& FileName);
// Reads the form file FileName through Read, given the file's text: a file that cannot be read,
// and a read error of Read, raise EReadError naming the file.
void ReadFormFile(const std::string& FileName, const std::function<void(const std::string& Text)>& Read);
// Writes a whole file safely (SaveFileBytes of OutputFiles.h: a symbolic link stays a link, a
// device is written into); EOSError naming the file on failure, and the file is as it was then.
void SaveFileText(const std::string& FileName, const std::string& Text);

}  // namespace vela
