// The built programs under hostile conditions: results paths that are links,
// FIFOs or devices, a full disk, missing folders, signals, a closed or broken
// standard output and a target that disappears. Each run is a child process
// so that limits, signals and descriptors apply to the program alone.
#include "cli/CliRun.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace quintrel {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::ScratchDir;
using testing::WriteText;

// Where the build and the sources are. QUINTREL_TEST_ROOT, when set, names
// a copy laid out as bin/, tests/ and data/: the check that these tests pass
// wherever the clone sits runs them on such a copy under a closed folder.
std::string TestRoot(const char *part, const char *built) {
    // An unset or empty QUINTREL_TEST_ROOT falls back to the folder fixed at build time. Otherwise
    // the part is appended to the root, so root /tmp/copy and part bin give /tmp/copy/bin.
    const char *root = std::getenv("QUINTREL_TEST_ROOT");
    return root != nullptr && *root != '\0' ? std::string(root) + "/" + part : built;
}
// These paths are computed once, during static initialisation, so the variable must be in the
// environment before the test binary starts.
const std::string kBin = TestRoot("bin", QUINTREL_BIN_DIR);
const std::string kTests = TestRoot("tests", QUINTREL_TEST_DIR);
const std::string kShippedData = TestRoot("data", QUINTREL_SOURCE_DIR "/data");
// kData and kFixtures end with a slash because callers append bare file names to them.
const std::string kData = kTests + "/engine/data/";
const std::string kFixtures = kTests + "/cli/fixtures/";

// How the child's descriptor 1 is set up: a pipe the parent reads, no descriptor at all, or a pipe
// whose read end nobody holds.
enum class Stdout { Pipe, Closed, Broken };

// The defaults give an unrestricted run, as the current user, from the built programs folder, with
// standard output captured. Tests pass braced values in field order, so {512, Stdout::Pipe} sets
// only the size limit and the output mode.
struct Options {
    rlim_t fileSizeLimit = RLIM_INFINITY; // with SIGXFSZ ignored, writes past it fail
    Stdout out = Stdout::Pipe;
    bool asNobody = false;  // drop root's rights, which ignore folder permissions
    std::string bin = kBin; // folder of the programs
};

constexpr uid_t kNobody = 65534;
// The child exits with 120 when chdir fails, 121 or 122 for the checks below, and 127 when execv
// returns. Tests compare against the two named codes so they can skip instead of fail.
constexpr int kCannotDropRights = 121;
constexpr int kCannotReach = 122; // the other user cannot run the program from its folder

// Exactly one of status and signal carries the outcome, following WIFEXITED and WIFSIGNALED. Any
// other wait result leaves status -1 and signal 0.
struct Ended {
    int status = -1; // exit status; -1 when ended by a signal
    int signal = 0;
    std::string out, err;
};

// Reads until end of file or a read error, then closes the descriptor, so the caller must not
// close it again. End of file comes only when every write end of the pipe is closed.
std::string Drain(int fd) {
    std::string text;
    char block[4096];
    ssize_t got;
    while ((got = ::read(fd, block, sizeof block)) > 0)
        text.append(block, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

// A built program running in `dir`, its output collected through pipes (a
// file-size limit would cut output files short too).
class Child {
public:
    // Forks at once. The child rewires its descriptors and execs the program, while the parent
    // starts one reader thread per pipe so that a full pipe never blocks the child. The destructor
    // waits if the caller has not.
    Child(const std::string &program, const std::vector<std::string> &args, const fs::path &dir,
          Options options = {}) {
        int out[2], err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0)
            throw std::runtime_error("pipe");
        const std::string bin = options.bin + "/" + program;
        pid_ = ::fork();
        // Everything from here to execv runs in the forked child. Each setup failure ends it with
        // _exit, which skips the stream flushes and exit handlers inherited from the test process.
        if (pid_ == 0) {
            if (::chdir(dir.c_str()) != 0)
                ::_exit(120);
            ::dup2(err[1], 2);
            // Closing descriptor 1 leaves it free, so the program's first open could be given it.
            // LostStandardOutputGivesAFailingStatus relies on this case.
            if (options.out == Stdout::Closed)
                ::close(1);
            else
                ::dup2(out[1], 1);
            // If the child kept out[0], the pipe would still have a reader and the Broken case
            // would never see a broken pipe. Extra copies of the write ends would hold off the
            // readers' end of file.
            for (int fd : {out[0], out[1], err[0], err[1]})
                ::close(fd);
            // Standard input comes from /dev/null so the program never waits on the test's
            // terminal.
            const int devnull = ::open("/dev/null", O_RDONLY);
            ::dup2(devnull, 0);
            ::close(devnull);
            // The group is set before the user: once setuid has dropped root, setgid would no
            // longer be permitted.
            if (options.asNobody && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                ::_exit(kCannotDropRights);
            // Checked as the new user before exec, so an unreachable program gives kCannotReach
            // rather than the generic 127.
            if (options.asNobody && ::access(bin.c_str(), X_OK) != 0)
                ::_exit(kCannotReach);
            // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
            // program. The soft and hard limits are both set, and the limit carries across execv.
            if (options.fileSizeLimit != RLIM_INFINITY) {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            // argv[0] is the program's full path, followed by the arguments and the null pointer
            // execv requires. The const_cast only satisfies execv's signature.
            std::vector<char *> argv{const_cast<char *>(bin.c_str())};
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(bin.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        // The child has already closed its copy of out[0], so closing the parent's copy leaves the
        // pipe with no reader at all.
        if (options.out == Stdout::Broken) {
            ::close(out[0]); // no reader: the first write meets a broken pipe
            out[0] = -1;
        }
        // Each thread writes only its own member, and Wait joins both threads before reading the
        // members.
        outReader_ = std::thread([this, fd = out[0]] { out_ = fd >= 0 ? Drain(fd) : ""; });
        errReader_ = std::thread([this, fd = err[0]] { err_ = Drain(fd); });
    }
    // Both threads stay joinable until Wait has run, so an object that was already waited on is
    // not waited on twice.
    ~Child() {
        if (outReader_.joinable())
            Wait();
    }
    pid_t Pid() const { return pid_; }
    Ended Wait() {
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        outReader_.join();
        errReader_.join();
        Ended e;
        if (WIFEXITED(raw))
            e.status = WEXITSTATUS(raw);
        else if (WIFSIGNALED(raw))
            e.signal = WTERMSIG(raw);
        e.out = out_;
        e.err = err_;
        return e;
    }

private:
    pid_t pid_ = -1;
    std::thread outReader_, errReader_;
    std::string out_, err_;
};

// The temporary Child is waited on here, so its destructor has nothing left to do.
Ended Launch(const std::string &program, const std::vector<std::string> &args, const fs::path &dir,
             Options options = {}) {
    return Child(program, args, dir, options).Wait();
}

// One kef search with two mismatches against the probe copy kef-probes.txt. Only the results path
// and the target list vary between tests.
std::vector<std::string> KefArgs(const std::string &results, const std::string &targets) {
    return {"-TARGETLIST",  targets, "-PROBEFILE",  "kef-probes.txt",
            "-RESULTSFILE", results, "-MISMATCHES", "2"};
}

// One sorvel run over the files SetUp prepares. Only the output table path varies.
std::vector<std::string> SorvelArgs(const std::string &table) {
    return {"-KEFDATAFILE", "kef.txt",     "-PROBEFILE",  "probes.txt",
            "-TARGETLIST",  "targets.txt", "-GLOBALFILE", table};
}

// Hidden files a writer might have left behind.
std::vector<std::string> Leftovers(const fs::path &dir) {
    // A name starting with a dot counts as a leftover. The signal test waits for such a file to
    // appear while kef runs, and other tests expect none once a run has ended.
    std::vector<std::string> hidden;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().front() == '.')
            hidden.push_back(entry.path().filename().string());
    return hidden;
}

class FaultInjectionTest : public ::testing::Test {
protected:
    // Every input is copied into the scratch folder, which another user can
    // reach wherever the clone sits (a clone under /root or a mktemp -d
    // folder is closed to others).
    void SetUp() override {
        // The targets keep their names because targets.txt lists them relative to the scratch
        // folder, where each child starts.
        for (const char *target : {"lambda_2k.fa", "pax6_cdna.fa"})
            fs::copy_file(kData + target, Dir() / target);
        fs::copy_file(kData + "probes.txt", Dir() / "kef-probes.txt");
        WriteText(Dir() / "targets.txt", "lambda_2k.fa\npax6_cdna.fa\n");
        // sorvel's target list is kept aside as sorvel-targets.txt, because targets.txt serves kef
        // until UseSorvelTargets replaces it.
        WriteText(Dir() / "kef.txt", ReadText(kFixtures + "kef-compressed.txt"));
        WriteText(Dir() / "probes.txt", ReadText(kFixtures + "probes.txt"));
        WriteText(Dir() / "sorvel-targets.txt", ReadText(kFixtures + "targets.txt"));
    }
    const fs::path &Dir() const { return dir_.Path(); }
    // The results of the standard run, written to a plain file.
    std::string Reference() {
        // Runs kef into the ordinary file reference.kef. Output written through links, FIFOs or
        // standard output is compared with this text.
        const Ended e = Launch("kef", KefArgs("reference.kef", "targets.txt"), Dir());
        EXPECT_EQ(e.status, 0) << e.err;
        return ReadText(Dir() / "reference.kef");
    }
    // overwrite_existing is needed because SetUp already wrote targets.txt for kef. After this
    // call, kef's target list is gone from the folder.
    void UseSorvelTargets() {
        fs::copy_file(Dir() / "sorvel-targets.txt", Dir() / "targets.txt",
                      fs::copy_options::overwrite_existing);
    }

private:
    // Constructed before SetUp runs, so the folder exists when the inputs are copied; it is
    // removed with the fixture.
    ScratchDir dir_{"faults"};
};

// One link points at an existing file and one at a name not yet created. Each run must write
// through its link, leave the link itself in place, and leave no hidden file in either folder.
TEST_F(FaultInjectionTest, LinkedResultsPathWritesTheFileItPointsTo) {
    const std::string reference = Reference();
    fs::create_directory(Dir() / "store");
    WriteText(Dir() / "store" / "real.kef", "previous\n");
    fs::create_symlink("store/real.kef", Dir() / "link.kef");
    fs::create_symlink("store/new.kef", Dir() / "dangling.kef");
    for (const char *link : {"link.kef", "dangling.kef"}) {
        const Ended e = Launch("kef", KefArgs(link, "targets.txt"), Dir());
        EXPECT_EQ(e.status, 0) << e.err;
        EXPECT_TRUE(fs::is_symlink(Dir() / link)) << link;
    }
    EXPECT_EQ(ReadText(Dir() / "store" / "real.kef"), reference);
    EXPECT_EQ(ReadText(Dir() / "store" / "new.kef"), reference);
    EXPECT_TRUE(Leftovers(Dir()).empty());
    EXPECT_TRUE(Leftovers(Dir() / "store").empty());
}

TEST_F(FaultInjectionTest, FifoAndStandardOutputAreWrittenDirectly) {
    const std::string reference = Reference();
    ASSERT_EQ(::mkfifo((Dir() / "r.kef").c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO blocks until both ends are open, so this open must happen on another thread
    // while kef opens r.kef for writing.
    std::thread reader([&] {
        const int fd = ::open((Dir() / "r.kef").c_str(), O_RDONLY);
        received = Drain(fd);
    });
    const Ended fifo = Launch("kef", KefArgs("r.kef", "targets.txt"), Dir());
    reader.join();
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_EQ(received, reference);
    struct stat st {};
    // lstat rather than stat, so the check sees r.kef itself is still the FIFO and has not been
    // replaced by a regular file.
    ASSERT_EQ(::lstat((Dir() / "r.kef").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // Standard output is a pipe here, reached through /dev/stdout's links.
    const Ended out = Launch("kef", KefArgs("/dev/stdout", "targets.txt"), Dir());
    EXPECT_EQ(out.status, 0) << out.err;
    // Searched with find rather than compared whole, because standard output also carries kef's
    // console text around the results.
    EXPECT_NE(out.out.find(reference), std::string::npos) << out.out;
    UseSorvelTargets();
    const Ended table = Launch("sorvel", SorvelArgs("/dev/stdout"), Dir());
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find(ReadText(kTests + "/cli/golden/table-match.csv")), std::string::npos)
        << table.out;
    EXPECT_TRUE(Leftovers(Dir()).empty());
}

TEST_F(FaultInjectionTest, FullDiskLeavesNoFileAndNamesTheReason) {
    WriteText(Dir() / "r.kef", "previous\n");
    // Any file the program writes is capped at 512 bytes. The old r.kef must come through
    // unchanged, and the message must start with the program and path and contain the EFBIG text.
    const Ended kef = Launch("kef", KefArgs("r.kef", "targets.txt"), Dir(), {512, Stdout::Pipe});
    EXPECT_EQ(kef.status, 1);
    // rfind(prefix, 0) returns 0 only when the text starts with the prefix.
    EXPECT_EQ(kef.err.rfind("kef: r.kef: ", 0), 0u) << kef.err;
    EXPECT_NE(kef.err.find(std::strerror(EFBIG)), std::string::npos) << kef.err;
    EXPECT_EQ(ReadText(Dir() / "r.kef"), "previous\n");

    UseSorvelTargets();
    const Ended limited = Launch("sorvel", SorvelArgs("t.csv"), Dir(), {64, Stdout::Pipe});
    EXPECT_EQ(limited.status, 1);
    EXPECT_NE(limited.err.find("sorvel: t.csv: "), std::string::npos) << limited.err;
    EXPECT_NE(limited.err.find(std::strerror(EFBIG)), std::string::npos) << limited.err;
    // With a 64-byte cap, sorvel must leave no partial t.csv behind.
    EXPECT_FALSE(fs::exists(Dir() / "t.csv"));

    // /dev/full opens normally but fails every write with ENOSPC. Afterwards it must still be a
    // character device, not a file put in its place.
    const Ended full = Launch("sorvel", SorvelArgs("/dev/full"), Dir());
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("sorvel: /dev/full: "), std::string::npos) << full.err;
    EXPECT_NE(full.err.find(std::strerror(ENOSPC)), std::string::npos) << full.err;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_TRUE(Leftovers(Dir()).empty());
}

TEST_F(FaultInjectionTest, MissingFolderIsNamed) {
    const Ended kef = Launch("kef", KefArgs("none/r.kef", "targets.txt"), Dir());
    EXPECT_EQ(kef.status, 1);
    EXPECT_EQ(kef.err.rfind("kef: none/r.kef: ", 0), 0u) << kef.err;
    EXPECT_NE(kef.err.find(std::strerror(ENOENT)), std::string::npos) << kef.err;
    UseSorvelTargets();
    const Ended sorvel = Launch("sorvel", SorvelArgs("none/t.csv"), Dir());
    EXPECT_EQ(sorvel.status, 1);
    EXPECT_NE(sorvel.err.find("sorvel: none/t.csv: "), std::string::npos) << sorvel.err;
    // No folder may be created for the missing part of the path.
    EXPECT_FALSE(fs::exists(Dir() / "none"));
}

// The programs and their shipped energy files copied into `dir` as an
// install lays them out (bin/, share/quintrel/), and every file and folder
// under `dir` opened to other users: root's rights are dropped to test a
// folder's permissions, and the user taken then must reach all of it.
std::string InstallForOtherUsers(const fs::path &dir) {
    // Builds prefix/bin and prefix/share/quintrel. The bin folder it returns is passed as
    // Options::bin.
    fs::create_directories(dir / "prefix" / "bin");
    fs::create_directories(dir / "prefix" / "share");
    for (const char *program : {"kef", "sorvel"})
        fs::copy_file(kBin + "/" + program, dir / "prefix" / "bin" / program);
    fs::copy(kShippedData, dir / "prefix" / "share" / "quintrel", fs::copy_options::recursive);
    // owner rwx plus read and execute for group and others, 0755 in octal. Folders and the
    // programs under bin get it.
    const fs::perms runnable = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
    // owner rw plus read for group and others, 0644 in octal. Every other file gets it, the copied
    // test inputs included, which the other user must read.
    const fs::perms readable = fs::perms::owner_read | fs::perms::owner_write |
                               fs::perms::group_read | fs::perms::others_read;
    // dir itself is set separately because the iterator visits only what lies beneath it.
    fs::permissions(dir, runnable);
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
        // A file counts as a program when its parent folder is named bin.
        const bool program = entry.path().parent_path().filename() == "bin";
        fs::permissions(entry.path(), entry.is_directory() || program ? runnable : readable);
    }
    return (dir / "prefix" / "bin").string();
}

TEST_F(FaultInjectionTest, UnwritableFolderIsNamed) {
    Options options;
    // Only root needs to drop rights, since root's writes ignore folder permissions. Any other
    // user already lacks write access to locked.
    options.asNobody = ::geteuid() == 0;
    if (options.asNobody)
        options.bin = InstallForOtherUsers(Dir());
    fs::create_directory(Dir() / "locked");
    // r-x for everyone: the folder can be entered and listed, but no file can be created in it.
    fs::permissions(Dir() / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    const Ended kef = Launch("kef", KefArgs("locked/r.kef", "targets.txt"), Dir(), options);
    // Both codes come from the child before execv, so they show the environment failed, not kef,
    // and the test is skipped.
    if (kef.status == kCannotDropRights)
        GTEST_SKIP() << "running as root and cannot take the rights of another user (uid "
                     << kNobody << ") to test a folder's permissions";
    if (kef.status == kCannotReach)
        GTEST_SKIP() << "running as root, and user " << kNobody << " cannot reach " << Dir()
                     << ": a folder above it is closed to other users (set TMPDIR to an open "
                        "folder such as /tmp)";
    UseSorvelTargets();
    const Ended sorvel = Launch("sorvel", SorvelArgs("locked/t.csv"), Dir(), options);
    EXPECT_EQ(kef.status, 1);
    EXPECT_EQ(kef.err.rfind("kef: locked/r.kef: ", 0), 0u) << kef.err;
    EXPECT_NE(kef.err.find(std::strerror(EACCES)), std::string::npos) << kef.err;
    EXPECT_EQ(sorvel.status, 1);
    EXPECT_NE(sorvel.err.find("sorvel: locked/t.csv: "), std::string::npos) << sorvel.err;
    // Neither program may leave any file, hidden or not, in the locked folder.
    EXPECT_TRUE(fs::is_empty(Dir() / "locked"));
    fs::permissions(Dir() / "locked", fs::perms::owner_all);
}

// A run long enough to be interrupted: many turns over one large random target.
void WriteLongRun(const fs::path &dir) {
    // The fixed seed gives the same target every run: 5000 lines of 80 bases, 400000 bases in all.
    std::mt19937 random(12);
    std::string fasta = ">random\n";
    for (int line = 0; line < 5000; ++line) {
        for (int i = 0; i < 80; ++i)
            fasta += "ACGT"[random() % 4];
        fasta += '\n';
    }
    WriteText(dir / "big.fa", fasta);
    std::string list;
    // Listing the same file 200 times makes kef process it 200 times, so the run lasts long enough
    // to be signalled midway.
    for (int i = 0; i < 200; ++i)
        list += "big.fa\n";
    WriteText(dir / "many.txt", list);
}

TEST_F(FaultInjectionTest, SignalRemovesTheTemporaryFileAndKeepsThePreviousResults) {
    WriteLongRun(Dir());
    for (const int signal : {SIGINT, SIGTERM}) {
        WriteText(Dir() / "r.kef", "previous\n");
        Child kef("kef", KefArgs("r.kef", "many.txt"), Dir());
        // Wait for the temporary file: the run is then under way.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls every 2 ms for up to 60 s for the hidden temporary file, which shows kef has
        // started writing results.
        while (Leftovers(Dir()).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_FALSE(Leftovers(Dir()).empty()) << "no temporary file appeared";
        // The short pause lets the signal land while the run is under way rather than at the
        // moment the file appears.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(kef.Pid(), signal);
        const Ended e = kef.Wait();
        // The test expects kef to handle the signal and exit with 128 plus its number, 130 for
        // SIGINT and 143 for SIGTERM. e.signal is printed in case it was killed instead.
        EXPECT_EQ(e.status, 128 + signal) << "signal " << e.signal << "\n" << e.out << e.err;
        // front() is evaluated only when the expectation fails, that is when there is a leftover
        // to name.
        EXPECT_TRUE(Leftovers(Dir()).empty()) << Leftovers(Dir()).front();
        EXPECT_EQ(ReadText(Dir() / "r.kef"), "previous\n");
    }
}

TEST_F(FaultInjectionTest, LostStandardOutputGivesAFailingStatus) {
    const std::string reference = Reference();
    // Closed: no file may take descriptor 1 and receive the console text.
    const Ended closed =
        Launch("kef", KefArgs("r.kef", "targets.txt"), Dir(), {RLIM_INFINITY, Stdout::Closed});
    // With descriptor 1 closed, the results must still reach r.kef intact, and the lost console
    // text must give status 1.
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, "kef: cannot write to standard output\n");
    EXPECT_EQ(ReadText(Dir() / "r.kef"), reference);

    const Ended broken =
        Launch("kef", KefArgs("r2.kef", "targets.txt"), Dir(), {RLIM_INFINITY, Stdout::Broken});
    // Status 1 means kef must survive the broken pipe and report the failed write. The signal is
    // printed if it was killed instead.
    EXPECT_EQ(broken.status, 1) << "signal " << broken.signal;
    EXPECT_EQ(broken.err, "kef: cannot write to standard output\n");

    // Here the results themselves go to the broken standard output, so the error names the results
    // path /dev/stdout.
    const Ended results = Launch("kef", KefArgs("/dev/stdout", "targets.txt"), Dir(),
                                 {RLIM_INFINITY, Stdout::Broken});
    EXPECT_EQ(results.status, 1) << "signal " << results.signal;
    EXPECT_EQ(results.err.rfind("kef: /dev/stdout: ", 0), 0u) << results.err;

    UseSorvelTargets();
    const Ended sorvel =
        Launch("sorvel", SorvelArgs("t.csv"), Dir(), {RLIM_INFINITY, Stdout::Closed});
    EXPECT_EQ(sorvel.status, 1);
    // sorvel must still write a complete table that matches the golden file, even though the lost
    // standard output makes its status 1.
    EXPECT_EQ(ReadText(Dir() / "t.csv"), ReadText(kTests + "/cli/golden/table-match.csv"));
    EXPECT_TRUE(Leftovers(Dir()).empty());
}

TEST_F(FaultInjectionTest, TargetGoneAtItsTurnStopsWithoutResults) {
    fs::copy_file(kData + "lambda_2k.fa", Dir() / "a.fa");
    // gone.fa is listed but never created, so the second target fails after the first has run. No
    // results file may be left, not even a partial one.
    WriteText(Dir() / "list.txt", "a.fa\ngone.fa\n");
    const Ended e = Launch("kef", KefArgs("r.kef", "list.txt"), Dir());
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.err.rfind("kef: gone.fa: ", 0), 0u) << e.err;
    EXPECT_NE(e.out.find("Processing target 1 ..."), std::string::npos); // the first one ran
    EXPECT_FALSE(fs::exists(Dir() / "r.kef"));
    EXPECT_TRUE(Leftovers(Dir()).empty());
}

} // namespace
} // namespace quintrel
