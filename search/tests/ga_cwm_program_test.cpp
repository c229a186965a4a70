// GA_CWM where its reports cannot be opened: each case ends at once, before any run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> folderEntries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Holds an exclusive lock on a file as another GA_CWM would, for as long as it lives.
class HeldLock {
public:
    explicit HeldLock(const fs::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0) << path;
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << path;
    }
    ~HeldLock() { ::close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

const std::string otherLog = "\n Generation    Best        Average       Standard \n    1       1.000000000 \n";
const std::string otherSolution = "Best member of 1-th run : \n";

TEST(GaCwmUnwritableFolder, EndsWithStatusOneBeforeAnyRun) {
    struct Case {
        const char* name;
        const char* folderAt;           // the report name that is a folder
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
            // galog.txt was opened for writing before solution.txt failed: it is empty.
            EXPECT_EQ(readFile(folder / "galog.txt"), "") << c.name;
        }
    }
}

TEST(GaCwmLockedReports, EndsWithStatusOneAndLeavesTheOtherProgramsFilesAlone) {
    struct Case {
        const char* name;
        bool lockLog;
        bool lockSolution;
    } cases[] = {
        {"both files held, as by a running GA_CWM", true, true},
        {"only galog.txt held", true, false},
        {"only solution.txt held, as by a GA_CWM that is closing its log", false, true},
    };
    for (const Case& c : cases) {
        TemporaryFolder folder;
        writeFile(folder / "galog.txt", otherLog);
        writeFile(folder / "solution.txt", otherSolution);
        std::vector<std::unique_ptr<HeldLock>> locks;
        if (c.lockLog) locks.push_back(std::make_unique<HeldLock>(folder / "galog.txt"));
        if (c.lockSolution) locks.push_back(std::make_unique<HeldLock>(folder / "solution.txt"));

        const ProgramResult result = runGaCwm(folder.path());

        EXPECT_EQ(result.exitStatus, 1) << c.name;
        EXPECT_EQ(result.output, "") << c.name;
        EXPECT_EQ(result.errors, "") << c.name;
        EXPECT_EQ(readFile(folder / "galog.txt"), otherLog) << c.name;
        EXPECT_EQ(readFile(folder / "solution.txt"), otherSolution) << c.name;
        EXPECT_EQ(folderEntries(folder.path()), (std::set<std::string>{"galog.txt", "solution.txt"})) << c.name;
    }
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
