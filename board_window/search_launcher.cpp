#include "search_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "launcher_platform.h"

QString findSearchProgram(const QString& ownFolder, const QString& searchPath) {
    return findProgram(SEARCH_PROGRAM_NAME, ownFolder, searchPath);
}

QString findProgram(const char* name, const QString& ownFolder, const QString& searchPath) {
    QStringList folders;
    if (!ownFolder.isEmpty()) folders << ownFolder;
    folders << searchPath.split(QDir::listSeparator(), Qt::SkipEmptyParts);

    for (const QString& folder : folders) {
        const QString candidate = QDir::cleanPath(QDir(folder).absoluteFilePath(QString::fromLatin1(name)));
        if (isExecutableFile(candidate)) return candidate;
    }
    return {};
}

bool startSearchProgram(const QString& program, const QString& workingFolder) {
    if (program.isEmpty()) return false;
    // An empty folder, which is what a current folder that has been deleted reads as,
    // would leave the search in that deleted folder, where it cannot write its reports.
    if (workingFolder.isEmpty() || !QFileInfo(workingFolder).isDir()) return false;
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(workingFolder);
    // A standard file left as it is goes wherever this process's own goes.
    if (!passesStandardFile(0)) process.setStandardInputFile(QProcess::nullDevice());
    if (!passesStandardFile(1)) process.setStandardOutputFile(QProcess::nullDevice());
    if (!passesStandardFile(2)) process.setStandardErrorFile(QProcess::nullDevice());
    closeOtherFilesOnExec();
    return process.startDetached();
}

bool startRuleSearch(const QString& workingFolder) {
    return startSearchProgram(
        findSearchProgram(QCoreApplication::applicationDirPath(), qEnvironmentVariable("PATH")),
        workingFolder);
}
