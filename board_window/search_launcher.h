// Starting the rule search GA_CWM as an independent process.
#pragma once

#include <QString>

#ifdef Q_OS_WIN
inline constexpr char SEARCH_PROGRAM_NAME[] = "GA_CWM.exe";
#else
inline constexpr char SEARCH_PROGRAM_NAME[] = "GA_CWM";
#endif

// Where the search program is: beside the window's own executable first, then on the
// folders of searchPath (a PATH value) in order. An empty entry, which would mean the
// current folder without naming it, is skipped; a relative entry such as "." names a
// folder on purpose and is resolved against the current folder. Empty when it is nowhere.
QString findSearchProgram(const QString& ownFolder, const QString& searchPath);
// The same for any program of this package, by its file name.
QString findProgram(const char* name, const QString& ownFolder, const QString& searchPath);

// A regular file (after following links) that this process may execute; on Windows any
// regular file, as its name says what it is.
bool isExecutableFile(const QString& path);

// Starts program detached, with no arguments and workingFolder as its current folder. It
// keeps this process's standard input, output and error and receives no other open file.
// False when program is empty, workingFolder is no folder, or it could not be started.
bool startSearchProgram(const QString& program, const QString& workingFolder);

// Starts the search program found for this process, detached, with workingFolder as its
// current folder; false when it could not be found or started.
bool startRuleSearch(const QString& workingFolder);
