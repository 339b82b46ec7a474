// What the fuzz targets share: the entry point every target defines, and the classes a report
// form may hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

// A property of the code that does not hold: the fuzzer (or the replay) stops here, with the
// input that broke it kept as an artefact.
#define FUZZ_CHECK(Condition, What)                                                            \
    do {                                                                                       \
        if (!(Condition)) {                                                                    \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", What, __FILE__, __LINE__); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

inline std::string InputText(const uint8_t* Data, size_t Size)
{
    return std::string(reinterpret_cast<const char*>(Data), Size);
}

// A folder holding the tables the targets read: EXTREMES.DB (a column of every field type, values
// at the ends of their ranges, Null, text in number columns) and EMPLOYEE.DB (the sample table's
// shape). Made once a process.
const std::string& FuzzDataFolder();

namespace vela {
class TComponent;
}

// Keeps a form's data on this machine, whatever the form says: every table reads the fuzz
// folder's files, and every database is that folder's EXTREMES.DB through the SQLite driver (so
// that no input makes a target connect to a server). For TReadOptions::BeforeLoaded.
void KeepDataLocal(vela::TComponent& Root);
