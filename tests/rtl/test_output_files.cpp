// Output files: put in place together, never lost, links kept, devices written into.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "OutputFiles.h"

using namespace vela;

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder named by the process id, cleared before and after, so a crashed
// run's leftovers do not reach the next.
class OutputFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = fs::temp_directory_path() / ("vela-test-output-files-" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string At(const std::string& Name) const { return (Dir / Name).string(); }
    // A file that cannot be opened reads as empty, which the fifo test relies on while it waits.
    static std::string Read(const std::string& File)
    {
        std::ifstream In(File, std::ios::binary);
        std::ostringstream S;
        S << In.rdbuf();
        return S.str();
    }
    // The temporary stream closes at the end of the statement, so the file is complete when Write
    // returns.
    static void Write(const std::string& File, const std::string& Text)
    {
        std::ofstream(File, std::ios::binary) << Text;
    }
    // Everything in the folder and below it, sorted: temporaries would show here.
    std::vector<std::string> Tree() const
    {
        std::vector<std::string> Names;
        for (const auto& E : fs::recursive_directory_iterator(Dir))
            Names.push_back(E.path().lexically_relative(Dir).string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }

    fs::path Dir;
};

TEST_F(OutputFiles, NothingIsInPlaceBeforeCommitAndAllOfItAfter)
{
    Write(At("old.txt"), "old");
    ::chmod(At("old.txt").c_str(), 0640);
    {
        TOutputFiles Files;
        // Add hands back a path to write into that is not the target: the old content stays until
        // Commit. With true, folders not yet there are allowed and are made only at Commit.
        Write(Files.Add(At("old.txt")), "new");
        Write(Files.Add(At("sub/deeper/new.txt"), true), "fresh");
        EXPECT_EQ(Read(At("old.txt")), "old");
        EXPECT_FALSE(fs::exists(At("sub/deeper/new.txt")));
        // Final paths, in the order they were added.
        EXPECT_EQ(Files.Targets(), (std::vector<std::string>{At("old.txt"), At("sub/deeper/new.txt")}));
        Files.Commit();
    }
    EXPECT_EQ(Read(At("old.txt")), "new");
    EXPECT_EQ(Read(At("sub/deeper/new.txt")), "fresh");
    struct stat St;
    ASSERT_EQ(::stat(At("old.txt").c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0640u);  // a replaced file keeps its permissions
    // Nothing but the targets and their folders remain: no temporary is left beside them.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"old.txt", "sub", "sub/deeper", "sub/deeper/new.txt"}));
}

TEST_F(OutputFiles, WorkThatFailsLeavesEveryFileAsItWas)
{
    Write(At("a.pdf"), "good old PDF");
    {
        TOutputFiles Files;
        Write(Files.Add(At("a.pdf")), "half a new PDF");
        Write(Files.Add(At("pages/page-001.png"), true), "x");
        // ... and the work fails here: the files are dropped unwritten.
    }
    EXPECT_EQ(Read(At("a.pdf")), "good old PDF");
    EXPECT_EQ(Tree(), (std::vector<std::string>{"a.pdf"}));  // no temporary, no folder made

    // A target that cannot be written fails at once, naming it.
    TOutputFiles Files;
    try {
        // Without the folder flag, a folder that is not there fails at Add, before any work is
        // written.
        Files.Add(At("missing/x.pdf"));
        ADD_FAILURE() << "no error";
    } catch (const EOutputError& E) {
        EXPECT_NE(std::string(E.what()).find("missing/x.pdf"), std::string::npos) << E.what();
    }
    // A folder is refused, and so is a target added a second time.
    EXPECT_THROW(Files.Add(Dir.string()), EOutputError);  // a folder
    Files.Add(At("twice"));
    EXPECT_THROW(Files.Add(At("twice")), EOutputError);
}

TEST_F(OutputFiles, ALinkStaysALinkToTheNewContent)
{
    fs::create_directories(Dir / "real");
    Write(At("real/report.pdf"), "old");
    // Relative link targets resolve from Dir: out.pdf points at the real file, link-to-link.pdf at
    // out.pdf, dangling.pdf at a file not yet there.
    fs::create_symlink("real/report.pdf", Dir / "out.pdf");
    fs::create_symlink("out.pdf", Dir / "link-to-link.pdf");
    fs::create_symlink("real/not-yet.pdf", Dir / "dangling.pdf");
    TOutputFiles Files;
    // Writing through two links replaces the file at the end of the chain, and the links stay
    // links.
    Write(Files.Add(At("link-to-link.pdf")), "new");
    Write(Files.Add(At("dangling.pdf")), "made");
    Files.Commit();
    EXPECT_TRUE(fs::is_symlink(Dir / "out.pdf"));
    EXPECT_TRUE(fs::is_symlink(Dir / "link-to-link.pdf"));
    EXPECT_TRUE(fs::is_symlink(Dir / "dangling.pdf"));
    EXPECT_EQ(Read(At("real/report.pdf")), "new");
    // A dangling link gets its target file made.
    EXPECT_EQ(Read(At("real/not-yet.pdf")), "made");
    EXPECT_EQ(Tree(), (std::vector<std::string>{"dangling.pdf", "link-to-link.pdf", "out.pdf", "real",
                                                "real/not-yet.pdf", "real/report.pdf"}));
}

TEST_F(OutputFiles, DevicesAreWrittenIntoAndTheirErrorsUndoTheRest)
{
    // /dev/null takes anything and stays a device.
    {
        TOutputFiles Files;
        // A device is written into rather than replaced by a new file.
        Write(Files.Add("/dev/null"), "into the void");
        Files.Commit();
    }
    struct stat St;
    ASSERT_EQ(::stat("/dev/null", &St), 0);
    EXPECT_TRUE(S_ISCHR(St.st_mode));

    // /dev/full has no room: the error names it, and the file renamed before is put back.
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    Write(At("first.pdf"), "old");
    TOutputFiles Files;
    Write(Files.Add(At("first.pdf")), "new");
    Write(Files.Add(At("second.pdf")), "new too");
    // The device's error surfaces only at Commit; afterwards first.pdf must hold its old content
    // and second.pdf, which is new, must not exist.
    Write(Files.Add("/dev/full"), "no room for this");
    try {
        Files.Commit();
        ADD_FAILURE() << "no error";
    } catch (const EOutputError& E) {
        EXPECT_NE(std::string(E.what()).find("\"/dev/full\": No space left on device"), std::string::npos) << E.what();
    }
    EXPECT_EQ(Read(At("first.pdf")), "old");
    EXPECT_EQ(Tree(), (std::vector<std::string>{"first.pdf"}));
}

TEST_F(OutputFiles, AFifoAndStandardOutputGetTheContent)
{
    const std::string Fifo = At("fifo");
    // A writer's open of a fifo blocks until a reader opens it, so the reader is started first.
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    // A reader at the other end, as a pipe into another program.
    const std::string Received = At("received");
    // Paths are single-quoted for the shell, and the trailing & runs cat in the background.
    const std::string Command = "cat '" + Fifo + "' > '" + Received + "' &";
    ASSERT_EQ(std::system(Command.c_str()), 0);
    std::ostringstream Out;
    {
        // Out receives whatever is written for "-".
        TOutputFiles Files(&Out);
        Write(Files.Add(Fifo), "through the pipe");
        Write(Files.Add("-"), "to standard output");
        EXPECT_THROW(Files.Add("-"), EOutputError);  // one output at a time goes there
        Files.Commit();
    }
    // cat runs on its own, so wait up to 100 times 20 ms, two seconds, for its output to appear.
    for (int I = 0; I < 100 && Read(Received).empty(); ++I) ::usleep(20000);
    EXPECT_EQ(Read(Received), "through the pipe");
    EXPECT_EQ(Out.str(), "to standard output");
    struct stat St;
    // lstat looks at the path itself: the fifo was written into, not replaced by a regular file.
    ASSERT_EQ(::lstat(Fifo.c_str(), &St), 0);
    EXPECT_TRUE(S_ISFIFO(St.st_mode));
}

TEST_F(OutputFiles, SavingAWholeFile)
{
    SaveFileBytes(At("form.dfm"), "object A: TThing\nend\n");
    EXPECT_EQ(Read(At("form.dfm")), "object A: TThing\nend\n");
    // Folders are not made for it, and nothing is left behind.
    EXPECT_THROW(SaveFileBytes(At("no/such/folder/form.dfm"), "x"), EOutputError);
    EXPECT_EQ(Tree(), (std::vector<std::string>{"form.dfm"}));
}

}  // namespace
