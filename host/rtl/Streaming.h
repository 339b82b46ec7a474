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

#include "Classes.h"

namespace vela {

// How deep objects, lists and collections may nest in a form: deeper nesting is a read error
// (a form a designer writes nests a few levels; this bound keeps a damaged or hostile file from
// exhausting the stack).
constexpr int MaxFormNesting = 256;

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
// Writes a whole file safely (SaveFileBytes of OutputFiles.h: a symbolic link stays a link, a
// device is written into); EOSError naming the file on failure, and the file is as it was then.
void SaveFileText(const std::string& FileName, const std::string& Text);

}  // namespace vela
