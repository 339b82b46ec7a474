/*
 * Stages a set of output files so that they appear together or not at all. Add checks a target,
 * picks how it will be written and returns a temporary path for the caller to fill. Commit first
 * syncs each regular target and renames it over its target, keeping a second name for the old
 * file. It then copies into devices and standard output, which cannot be undone. A failure rolls
 * the renamed files back, and Discard removes the temporaries, the backups and the folders Add
 * made; the destructor runs Discard on anything not committed.
 */
#include "OutputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>

namespace vela {

namespace fs = std::filesystem;

namespace {

enum class TTargetKind {
    Rename,  // a temporary renamed over the (resolved) target
    Device,  // written straight into at Commit
    Stream,  // "-": copied into the standard output stream at Commit
};

std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

// The message is What, the target in quotes and, when Errno is non-zero, ": " followed by
// strerror.
[[noreturn]] void Fail(const std::string& What, const std::string& Target, int Errno = 0)
{
    throw EOutputError(What + " " + Quoted(Target) +
                       (Errno ? std::string(": ") + std::strerror(Errno) : std::string()));
}

std::string ParentFolder(const std::string& Path)
{
    const fs::path Parent = fs::path(Path).parent_path();
    // For example, "a.txt" gives ".", and "/a" gives "/".
    return Parent.empty() ? std::string(".") : Parent.string();
}

bool UnderProcFiles(const std::string& Path)
{
    // rfind(prefix, 0) tests only the start of the path.
    return Path.rfind("/proc/", 0) == 0 || Path.rfind("/dev/fd/", 0) == 0 || Path == "/dev/stdout" ||
           Path == "/dev/stderr";
}

// Follows a chain of symbolic links to the name a file is (or would be) written at. Sets Special
// when the chain goes through /proc or /dev/fd, whose links name open files rather than paths.
std::string ResolveLinks(const std::string& Target, bool& Special)
{
    std::string Path = Target;
    for (int Hops = 0;; ++Hops) {
        if (UnderProcFiles(Path)) Special = true;
        struct stat St;
        // A failed lstat or a non-link ends the walk, so a dangling link resolves to the missing
        // name it points at.
        if (::lstat(Path.c_str(), &St) != 0 || !S_ISLNK(St.st_mode)) return Path;
        if (Hops == 40) Fail("Cannot write file", Target, ELOOP);
        // Some links report a size of 0, so 255 is used instead; the extra byte lets the buffer
        // hold the whole target.
        std::string Link(static_cast<size_t>(St.st_size > 0 ? St.st_size : 255) + 1, '\0');
        const ssize_t N = ::readlink(Path.c_str(), Link.data(), Link.size());
        if (N < 0) Fail("Cannot write file", Target, errno);
        Link.resize(static_cast<size_t>(N));
        // A relative link resolves against its own folder: "/a/b" linking to "c" gives "/a/c".
        Path = Link.empty() || Link[0] == '/' ? Link : (fs::path(ParentFolder(Path)) / Link).string();
    }
}

// A new, empty file named after Base in Folder that nobody else has. The kernel applies the
// umask to its permissions, as to any new file.
std::string MakeTemporary(const std::string& Folder, const std::string& Base, const std::string& Target)
{
    // Each thread seeds its generator once, from std::random_device.
    thread_local std::mt19937_64 Random{std::random_device{}()};
    static const char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int Try = 0; Try < 100; ++Try) {
        std::string Name = Folder + "/." + Base + ".vela-";
        // Eight base-36 characters follow ".<Base>.vela-" in Folder.
        for (int I = 0; I < 8; ++I) Name += Digits[Random() % 36];
        // O_EXCL makes the name ours alone; the descriptor is closed at once, and the file holds
        // the name.
        const int Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Fd >= 0) {
            ::close(Fd);
            return Name;
        }
        // Only a name that is already taken leads to another try, up to 100 in all.
        if (errno != EEXIST) Fail("Cannot create file", Target, errno);
    }
    Fail("Cannot create file", Target, EEXIST);
}

std::string TemporaryFolder()
{
    const char* Dir = std::getenv("TMPDIR");
    // TMPDIR is used when it is set and not empty.
    return Dir && *Dir ? Dir : "/tmp";
}

// Writes the whole temporary file into an open descriptor.
void CopyInto(const std::string& Temp, int Out, const std::string& Target)
{
    const int In = ::open(Temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (In < 0) Fail("Cannot write file", Target, errno);
    char Buffer[1 << 16];
    while (true) {
        const ssize_t N = ::read(In, Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR) continue;
        if (N < 0) {
            const int Err = errno;
            ::close(In);
            Fail("Cannot write file", Target, Err);
        }
        if (N == 0) break;
        for (ssize_t Done = 0; Done < N;) {
            const ssize_t W = ::write(Out, Buffer + Done, static_cast<size_t>(N - Done));
            if (W < 0 && errno == EINTR) continue;
            // A write of zero bytes is reported as EIO rather than retried.
            if (W <= 0) {
                const int Err = W < 0 ? errno : EIO;
                ::close(In);
                Fail("Cannot write file", Target, Err);
            }
            Done += W;
        }
    }
    ::close(In);
}

void SyncFile(const std::string& Path, const std::string& Target)
{
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) Fail("Cannot write file", Target, errno);
    const int R = ::fsync(Fd);
    // errno is saved before close can change it. EINVAL and EROFS are accepted, since fsync fails
    // with them on files it cannot sync.
    const int Err = errno;
    ::close(Fd);
    if (R != 0 && Err != EINVAL && Err != EROFS) Fail("Cannot write file", Target, Err);
}

}  // namespace

// Existed and Mode let Commit carry the old permissions over. Renamed marks the entries that
// Rollback must undo.
struct TOutputFiles::TEntry {
    std::string Target;  // as given
    TTargetKind Kind = TTargetKind::Rename;
    std::string Final;  // Rename: the resolved target
    std::string Temp;
    bool Existed = false;
    mode_t Mode = 0;
    std::string Backup;  // Rename: the old file while Commit runs
    bool Renamed = false;
};

TOutputFiles::TOutputFiles(std::ostream* StandardOutput) : FStandardOutput(StandardOutput) {}

TOutputFiles::~TOutputFiles() { Discard(); }

std::string TOutputFiles::Add(const std::string& Target, bool MakeFolders)
{
    if (Target.empty()) throw EOutputError("An output file needs a name");
    TEntry E;
    E.Target = Target;
    bool Special = false;
    // "-" means standard output only when a stream was given; otherwise it is an ordinary file
    // named "-".
    if (Target == "-" && FStandardOutput) {
        E.Kind = TTargetKind::Stream;
    } else {
        // stat follows the links. An existing target that is not a regular file, or that lies
        // behind /proc or /dev/fd, is written in place as a Device. A missing special target fails
        // with stat's errno.
        E.Final = ResolveLinks(Target, Special);
        struct stat St;
        if (::stat(Target.c_str(), &St) == 0) {
            if (S_ISDIR(St.st_mode)) Fail("Cannot write file", Target, EISDIR);
            if (!S_ISREG(St.st_mode) || Special) E.Kind = TTargetKind::Device;
        } else if (Special) {
            Fail("Cannot write file", Target, errno);
        }
    }
    // Two entries clash when they have the same text, the same resolved file reached by different
    // names, or when both are standard output.
    for (const TEntry& Other : FEntries)
        if (Other.Target == Target ||
            (E.Kind == TTargetKind::Rename && Other.Kind == TTargetKind::Rename && Other.Final == E.Final) ||
            (E.Kind == TTargetKind::Stream && Other.Kind == TTargetKind::Stream))
            throw EOutputError("The output " + Quoted(Target) + " is written twice");

    if (E.Kind != TTargetKind::Rename) {
        // These temporaries are copied rather than renamed, so they go in the temporary folder.
        E.Temp = MakeTemporary(TemporaryFolder(), "output", Target);
        FEntries.push_back(std::move(E));
        return FEntries.back().Temp;
    }
    const std::string Folder = ParentFolder(E.Final);
    std::error_code Ec;
    if (!fs::exists(Folder, Ec)) {
        if (!MakeFolders) Fail("Cannot create file", Target, ENOENT);
        // The missing folders, outermost first, so that a failed piece of work removes them again.
        std::vector<fs::path> Missing;
        // The walk goes up until a folder exists, adding each folder at the front. With "/a"
        // present and Folder "/a/b/c", Missing becomes ["/a/b", "/a/b/c"]. The root check stops
        // the walk at "/".
        for (fs::path F = Folder; !F.empty() && !fs::exists(F, Ec); F = F.parent_path()) {
            Missing.insert(Missing.begin(), F);
            if (F == F.parent_path()) break;
        }
        for (const fs::path& F : Missing) {
            if (::mkdir(F.c_str(), 0777) != 0 && errno != EEXIST)
                Fail("Cannot create the folder of file", Target, errno);
            FMadeFolders.push_back(F.string());
        }
    } else if (!fs::is_directory(Folder, Ec)) {
        Fail("Cannot create file", Target, ENOTDIR);
    }
    struct stat St;
    if (::stat(E.Final.c_str(), &St) == 0) {
        E.Existed = true;
        E.Mode = St.st_mode & 07777;
    }
    // The temporary sits beside the target, so the rename in Commit stays within one filesystem.
    E.Temp = MakeTemporary(Folder, fs::path(E.Final).filename().string(), Target);
    FEntries.push_back(std::move(E));
    return FEntries.back().Temp;
}

std::vector<std::string> TOutputFiles::Targets() const
{
    std::vector<std::string> R;
    for (const TEntry& E : FEntries) R.push_back(E.Target);
    return R;
}

void TOutputFiles::Commit()
{
    size_t Renamed = 0;
    try {
        // Regular files first: each complete on disk, the old one kept aside, then renamed in.
        for (TEntry& E : FEntries) {
            if (E.Kind != TTargetKind::Rename) continue;
            // The content is synced before the rename, so the new name never points at data that
            // is not yet on disk.
            SyncFile(E.Temp, E.Target);
            // A new target keeps the temporary's umask permissions, while an existing one gets its
            // old mode back, special bits included.
            if (E.Existed && ::chmod(E.Temp.c_str(), E.Mode) != 0) Fail("Cannot write file", E.Target, errno);
            if (E.Existed) {
                // A second name for the old file, so that the target's name never goes missing.
                E.Backup = MakeTemporary(ParentFolder(E.Final), fs::path(E.Final).filename().string(), E.Target);
                ::unlink(E.Backup.c_str());
                // A hard link keeps the target's name in place. Only when link fails is the old
                // file moved aside, and then the name is briefly missing until the next rename.
                if (::link(E.Final.c_str(), E.Backup.c_str()) != 0 &&
                    ::rename(E.Final.c_str(), E.Backup.c_str()) != 0) {
                    E.Backup.clear();
                    Fail("Cannot replace file", E.Target, errno);
                }
            }
            if (::rename(E.Temp.c_str(), E.Final.c_str()) != 0) {
                const int Err = errno;
                // The backup is moved back only when the target's name has gone, and is otherwise
                // deleted.
                if (!E.Backup.empty() && ::access(E.Final.c_str(), F_OK) != 0)
                    ::rename(E.Backup.c_str(), E.Final.c_str());
                if (!E.Backup.empty()) ::unlink(E.Backup.c_str());
                E.Backup.clear();
                Fail("Cannot create file", E.Target, Err);
            }
            E.Renamed = true;
            ++Renamed;
        }
        // Then the devices and standard output, which cannot be taken back.
        for (TEntry& E : FEntries) {
            if (E.Kind == TTargetKind::Device) {
                // There is no O_CREAT here, so the target must already exist; O_TRUNC drops its
                // old content.
                const int Fd = ::open(E.Target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                if (Fd < 0) Fail("Cannot write file", E.Target, errno);
                try {
                    CopyInto(E.Temp, Fd, E.Target);
                } catch (...) {
                    ::close(Fd);
                    throw;
                }
                if (::close(Fd) != 0 && errno != EINTR) Fail("Cannot write file", E.Target, errno);
            } else if (E.Kind == TTargetKind::Stream) {
                std::ifstream In(E.Temp, std::ios::binary);
                // Inserting an empty rdbuf would set failbit on the output stream, so an empty
                // temporary is skipped.
                if (In.peek() != std::ifstream::traits_type::eof()) *FStandardOutput << In.rdbuf();
                FStandardOutput->flush();
                if (!*FStandardOutput) throw EOutputError("Cannot write to standard output");
            }
        }
    } catch (...) {
        // Renamed counts the targets already replaced, which is exactly how many Rollback undoes.
        Rollback(Renamed);
        throw;
    }
    for (TEntry& E : FEntries) {
        // After success, the rename temporaries have become the targets, so only the backups and
        // the copied temporaries are deleted.
        if (!E.Backup.empty()) ::unlink(E.Backup.c_str());
        if (E.Kind != TTargetKind::Rename) ::unlink(E.Temp.c_str());
    }
    FEntries.clear();
    FMadeFolders.clear();
}

void TOutputFiles::Rollback(size_t Renamed)
{
    // Entries are undone newest first, stopping once Renamed entries have been handled.
    for (auto It = FEntries.rbegin(); It != FEntries.rend() && Renamed > 0; ++It) {
        TEntry& E = *It;
        if (!E.Renamed) continue;
        --Renamed;
        // A new target is deleted, and an old one gets its backup name back. If that rename fails,
        // the entry stays Renamed, so Discard leaves the backup in place.
        if (!E.Existed)
            ::unlink(E.Final.c_str());
        else if (::rename(E.Backup.c_str(), E.Final.c_str()) != 0)
            continue;  // the old content keeps its second name rather than be lost
        E.Backup.clear();
        E.Renamed = false;
    }
    Discard();
}

void TOutputFiles::Discard()
{
    for (const TEntry& E : FEntries) {
        if (!E.Renamed) ::unlink(E.Temp.c_str());
        if (!E.Backup.empty() && !E.Renamed) ::unlink(E.Backup.c_str());
    }
    FEntries.clear();
    // Folders are removed innermost first. rmdir fails on any folder that is not empty, so such
    // folders stay.
    for (auto It = FMadeFolders.rbegin(); It != FMadeFolders.rend(); ++It) ::rmdir(It->c_str());
    FMadeFolders.clear();
}

void SaveFileBytes(const std::string& FileName, const std::string& Bytes)
{
    TOutputFiles Files;
    // Any throw before Commit leaves the staged file to Files' destructor, which discards it.
    const std::string Temp = Files.Add(FileName);
    {
        std::ofstream Out(Temp, std::ios::binary | std::ios::trunc);
        Out << Bytes;
        Out.flush();
        // The stream state is checked after the flush, so a short write stops the commit.
        if (!Out) throw EOutputError("Cannot write file " + Quoted(FileName));
    }
    Files.Commit();
}

}  // namespace vela
