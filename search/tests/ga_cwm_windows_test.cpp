// GA_CWM's files as Windows holds them: text-mode line ends, locks taken with LockFileEx,
// names that are not plain files, standard streams that the program starts without.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

// The text with every carriage return and line feed pair made a line feed; false when a
// line end stands without its carriage return or a carriage return without its line end.
bool fromCrlf(const std::string& text, std::string& lines) {
    lines.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 == text.size() || text[i + 1] != '\n') return false;
            continue;
        }
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
        lines += text[i];
    }
    return true;
}

std::size_t countOf(const std::string& text, char c) {
    std::size_t count = 0;
    for (char each : text) count += each == c;
    return count;
}

// A symbolic link made by Windows itself (the C++ library here has none); false with
// the reason when this user may not make one.
bool makeLink(const fs::path& target, const fs::path& at, bool toFolder, DWORD& reason) {
    const DWORD flags =
        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (toFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    if (!::CreateSymbolicLinkW(at.wstring().c_str(), target.wstring().c_str(), flags)) {
        reason = ::GetLastError();
        return false;
    }
    // wine 8 reports success without making the link.
    if (::GetFileAttributesW(at.wstring().c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    reason = ERROR_NOT_SUPPORTED;
    return false;
}

// The attributes of the name itself, not of what a link at it points to.
DWORD nameAttributes(const fs::path& at) { return ::GetFileAttributesW(at.wstring().c_str()); }

const std::string otherLog = "\r\n Generation    Best        Average       Standard \r\n";
const std::string otherSolution = "Best member of 1-th run : \r\n";

TEST(GaCwmOnWindows, WholeRunWritesItsLineEndsAsCarriageReturnAndLineFeed) {
    TemporaryFolder folder;
    const ProgramResult result = runGaCwm(folder.path());

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "1-th run completed\r\n2-th run completed\r\n3-th run completed\r\n");
    EXPECT_EQ(result.errors, "");

    std::string log;
    ASSERT_TRUE(fromCrlf(readFile(folder / "galog.txt"), log));
    EXPECT_EQ(countOf(log, '\n'), 103u);
    EXPECT_EQ(log.rfind("\n Generation    Best        Average       Standard \n"
                        " number        value       fitness       deviation \n"
                        "    1       ",
                        0),
              0u)
        << log;
    EXPECT_EQ(log.back(), '\n');

    std::string solution;
    ASSERT_TRUE(fromCrlf(readFile(folder / "solution.txt"), solution));
    EXPECT_EQ(countOf(solution, '\n'), 13u);
    EXPECT_EQ(solution.rfind("Best member of 1-th run : \n", 0), 0u) << solution;
    const std::string ending =
        "Least generation = 100    , Most generation = 100\nNumber of 2000 generation = 3\n ";
    ASSERT_GE(solution.size(), ending.size());
    EXPECT_EQ(solution.substr(solution.size() - ending.size()), ending);
}

TEST(GaCwmOnWindows, LockedReportsEndWithStatusOneAndAreLeftAlone) {
    expectHeldReportsEndWithStatusOne(otherLog, otherSolution);
}

TEST(GaCwmOnWindows, ANameThatIsNotAPlainFileEndsWithStatusOneAndTouchesNothing) {
    enum class Kind { Folder, LinkToFile, LinkToFolder };
    struct Case {
        const char* name;
        Kind kind;
    } kinds[] = {
        {"a folder", Kind::Folder},
        {"a symbolic link to a file elsewhere", Kind::LinkToFile},
        {"a symbolic link to a folder", Kind::LinkToFolder},
    };
    const std::string elsewhereText = "another user's file\r\n";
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
            DWORD linkError = 0;
            bool made = true;
            switch (c.kind) {
            case Kind::Folder: fs::create_directory(at); break;
            case Kind::LinkToFile:
                writeFile(target, elsewhereText);
                made = makeLink(target, at, false, linkError);
                break;
            case Kind::LinkToFolder:
                fs::create_directory(target);
                made = makeLink(target, at, true, linkError);
                break;
            }
            if (!made) {
                // Making a link needs a privilege or a mode that a Windows user may not have.
                std::printf("skipped (error %lu): %s\n", static_cast<unsigned long>(linkError),
                            label.c_str());
                continue;
            }
            const DWORD attributesBefore = nameAttributes(at);
            ASSERT_NE(attributesBefore, INVALID_FILE_ATTRIBUTES) << label;

            const ProgramResult result = runGaCwm(folder.path());

            EXPECT_EQ(result.exitStatus, 1) << label;
            EXPECT_EQ(result.output, "") << label;
            EXPECT_EQ(nameAttributes(at), attributesBefore) << label;
            if (logRefused) {
                EXPECT_EQ(readFile(folder / "solution.txt"), otherSolution) << label;
            } else {
                EXPECT_EQ(readFile(folder / "galog.txt"), otherLog) << label;
            }
            EXPECT_EQ(folderEntries(folder.path()), (std::set<std::string>{"galog.txt", "solution.txt"}))
                << label;
            if (c.kind == Kind::LinkToFile) {
                EXPECT_EQ(readFile(target), elsewhereText) << label;
            } else if (c.kind == Kind::LinkToFolder) {
                EXPECT_TRUE(fs::is_empty(target)) << label;
            }
        }
    }
}

TEST(GaCwmOnWindows, StartedWithoutStandardHandlesItKeepsTheProgressLinesOutOfTheReports) {
    expectClosedStreamsKeepTheProgressLinesOutOfTheReports();
}

}  // namespace
