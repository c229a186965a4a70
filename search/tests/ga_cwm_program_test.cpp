// GA_CWM where its reports cannot be opened: each case ends at once, before any run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

const std::string otherLog =
    "\n Generation    Best        Average       Standard \n    1       1.000000000 \n";
const std::string otherSolution = "Best member of 1-th run : \n";

TEST(GaCwmUnwritableFolder, EndsWithStatusOneBeforeAnyRun) {
    struct Case {
        const char* name;
        const char* folderAt;  // the report name that is a folder
        bool logExistsBefore;
        std::set<std::string> entriesAfter;
    } cases[] = {
        {"galog.txt is a folder", "galog.txt", false, {"galog.txt"}},
        {"solution.txt is a folder, no log yet", "solution.txt", false, {"galog.txt", "solution.txt"}},
        {"solution.txt is a folder, an old log", "solution.txt", true, {"galog.txt", "solution.txt"}},
    };
    for (const Case& c : cases) {
        TemporaryFolder folder;
        fs::create_directory(folder / c.folderAt);
        if (c.logExistsBefore) writeFile(folder / "galog.txt", otherLog);

        const ProgramResult result = runGaCwm(folder.path());

        EXPECT_EQ(result.exitStatus, 1) << c.name;
        EXPECT_EQ(result.output, "") << c.name;
        EXPECT_EQ(result.errors, "") << c.name;
        EXPECT_EQ(folderEntries(folder.path()), c.entriesAfter) << c.name;
        EXPECT_TRUE(fs::is_directory(folder / c.folderAt)) << c.name;
        if (fs::is_regular_file(folder / "galog.txt")) {
            // Nothing is emptied before both files are held: an old log is kept, a
            // missing one has been created empty.
            EXPECT_EQ(readFile(folder / "galog.txt"), c.logExistsBefore ? otherLog : "") << c.name;
        }
    }
}

// A FIFO at a report name, with or without a reader that keeps it open while GA_CWM runs.
class Fifo {
public:
    Fifo(const fs::path& path, bool withReader) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        if (withReader) reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~Fifo() {
        if (reader_ >= 0) ::close(reader_);
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

private:
    int reader_ = -1;
};

void makeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);  // the socket file stays
}

TEST(GaCwmReportNames, ANameThatIsNotAPlainFileEndsWithStatusOneAndTouchesNothing) {
    enum class Kind {
        LinkToFile,
        DanglingLink,
        LinkToNullDevice,
        LinkToFolder,
        Fifo,
        FifoWithReader,
        Device,
        Socket,
        Folder
    };
    struct Case {
        const char* name;
        Kind kind;
    } kinds[] = {
        {"a link to a file elsewhere", Kind::LinkToFile},
        {"a link to a missing file", Kind::DanglingLink},
        {"a link to /dev/null", Kind::LinkToNullDevice},
        {"a link to a folder", Kind::LinkToFolder},
        {"a FIFO nobody reads", Kind::Fifo},
        {"a FIFO with a reader", Kind::FifoWithReader},
        {"a character device", Kind::Device},
        {"a socket", Kind::Socket},
        {"a folder", Kind::Folder},
    };
    const std::string elsewhereText = "another user's file\n";
    for (const char* reportName : {"galog.txt", "solution.txt"}) {
        const bool logRefused = std::string(reportName) == "galog.txt";
        for (const Case& c : kinds) {
            const std::string label = std::string(reportName) + " is " + c.name;
            TemporaryFolder folder;
            TemporaryFolder elsewhere;
            const fs::path at = folder / reportName;
            const fs::path target = elsewhere / "target";
            writeFile(folder / (logRefused ? "solution.txt" : "galog.txt"),
                      logRefused ? otherSolution : otherLog);
            std::unique_ptr<Fifo> fifo;
            switch (c.kind) {
            case Kind::LinkToFile:
                writeFile(target, elsewhereText);
                fs::create_symlink(target, at);
                break;
            case Kind::DanglingLink: fs::create_symlink(target, at); break;
            case Kind::LinkToNullDevice: fs::create_symlink("/dev/null", at); break;
            case Kind::LinkToFolder:
                fs::create_directory(target);
                fs::create_directory_symlink(target, at);
                break;
            case Kind::Fifo: fifo = std::make_unique<Fifo>(at, false); break;
            case Kind::FifoWithReader: fifo = std::make_unique<Fifo>(at, true); break;
            case Kind::Device:
                // The null device's numbers; only a privileged user can make the node.
                if (::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                    std::printf("skipped (mknod not permitted): %s\n", label.c_str());
                    continue;
                }
                break;
            case Kind::Socket: makeSocket(at); break;
            case Kind::Folder: fs::create_directory(at); break;
            }
            const fs::file_type kindBefore = fs::symlink_status(at).type();

            const ProgramResult result = runGaCwm(folder.path());

            EXPECT_EQ(result.exitStatus, 1) << label;
            EXPECT_EQ(result.output, "") << label;
            EXPECT_EQ(result.errors, "") << label;
            EXPECT_EQ(fs::symlink_status(at).type(), kindBefore) << label;
            if (logRefused) {
                EXPECT_EQ(readFile(folder / "solution.txt"), otherSolution) << label;
            } else {
                EXPECT_EQ(readFile(folder / "galog.txt"), otherLog) << label;
            }
            EXPECT_EQ(folderEntries(folder.path()), (std::set<std::string>{"galog.txt", "solution.txt"}))
                << label;
            if (c.kind == Kind::LinkToFile) {
                EXPECT_EQ(readFile(target), elsewhereText) << label;
            } else if (c.kind == Kind::DanglingLink) {
                EXPECT_FALSE(fs::exists(target)) << label;
            } else if (c.kind == Kind::LinkToFolder) {
                EXPECT_TRUE(fs::is_empty(target)) << label;
            }
        }
    }
}

TEST(GaCwmLockedReports, EndsWithStatusOneAndLeavesTheOtherProgramsFilesAlone) {
    expectHeldReportsEndWithStatusOne(otherLog, otherSolution);
}

TEST(GaCwmLockedReports, LockedLogAloneLeavesAMissingSolutionUncreated) {
    TemporaryFolder folder;
    writeFile(folder / "galog.txt", otherLog);
    HeldLock lock(folder / "galog.txt");

    const ProgramResult result = runGaCwm(folder.path());

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(readFile(folder / "galog.txt"), otherLog);
    EXPECT_EQ(folderEntries(folder.path()), std::set<std::string>{"galog.txt"});
}

}  // namespace
