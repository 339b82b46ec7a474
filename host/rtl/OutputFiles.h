// Output files written so that no data is ever lost: the files of one piece of work (a render's
// PDF and page images, a saved form) are written under temporary names and put in place together
// once every one of them is complete.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "SysUtils.h"

namespace vela {

// A file could not be written; the message names the file (and the system's reason).
class EOutputError : public EOSError {
    using EOSError::EOSError;
};

// The output files of one piece of work. Each target is added before it is written; Add gives the
// name of a temporary file to write its content into. Commit puts every file in place; when
// anything fails before or during Commit, every target is left as it was before and no temporary
// file stays behind (the destructor removes what was not committed).
//
// Where a target's content goes, by what the target is when it is added:
//  - a regular file, or a name that does not exist yet: a temporary beside it (in the same folder,
//    so that putting it in place is a rename), renamed over it by Commit. A replaced file's
//    permissions are kept; a new file gets the usual ones (0666 less the umask).
//  - a symbolic link (or a chain of them): the same at the file the link leads to, so the link
//    stays a link to the new content.
//  - anything else that exists (a character device such as /dev/null or a terminal, a FIFO, a
//    socket), or a name that goes through /proc or /dev/fd (/dev/stdout): Commit writes the
//    content straight into it, after every rename has succeeded; a write error there (no space
//    left) is an error, and the renamed files are put back.
//  - "-": standard output (the stream given to the constructor), likewise.
// Missing folders on the way to a target are made by Add when asked, and removed again when the
// work fails.
class TOutputFiles {
public:
    // Standard output: where "-" goes; nullptr: "-" is an ordinary file name.
    explicit TOutputFiles(std::ostream* StandardOutput = nullptr);
    ~TOutputFiles();
    TOutputFiles(const TOutputFiles&) = delete;
    TOutputFiles& operator=(const TOutputFiles&) = delete;

    // Adds a target and returns the temporary file to write its content into (created empty).
    // MakeFolders: make the target's missing folders. EOutputError naming the target when it
    // cannot be written (its folder is missing, it is a folder, a temporary cannot be made) or
    // was added already.
    std::string Add(const std::string& Target, bool MakeFolders = false);
    // The targets, in the order they were added.
    std::vector<std::string> Targets() const;
    // Puts every file in place (see above). EOutputError naming the file that failed; every
    // target is as it was then.
    void Commit();
    // Removes the temporaries (and the folders Add made); the targets stay as they were.
    void Discard();

private:
    struct TEntry;
    void Rollback(size_t Renamed);
    std::ostream* FStandardOutput;
    std::vector<TEntry> FEntries;
    std::vector<std::string> FMadeFolders;  // in the order they were made
};

// Writes a whole file through TOutputFiles. EOutputError naming the file on failure; the file is
// then as it was.
void SaveFileBytes(const std::string& FileName, const std::string& Bytes);

}  // namespace vela
