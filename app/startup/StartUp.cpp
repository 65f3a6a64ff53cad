/*
 * Finds the folder the program keeps its data in, points the log into it and picks the file to
 * open from a list of names. StartLogging adds the separator itself, so it takes the folder as
 * GetDataFolder returns it, without one at its end.
 */
#include "StartUp.h"

#include "Logger.h"

#include <QDir>
#include <QStandardPaths>
#include <stdexcept>

namespace {

constexpr std::int32_t kLogFilesKept = 5;
constexpr std::int32_t kLogMaxFileSize = 65536;

// The platform's per-user folder for local application data; empty when none can be named.
QString localDataBase() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
    // XDG base directories: a relative XDG_DATA_HOME is invalid and ignored.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // With XDG_DATA_HOME set to "data" and HOME to /home/u, the result is /home/u/.local/share.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return home + "/.local/share";
    // GetDataFolder turns this empty result into its exception.
    return {};
#endif
}

} // namespace

std::string GetDataFolder() {
    const QString base = localDataBase();
    if (base.isEmpty())
        throw std::runtime_error("Could not find %APPDATA%");
    const QString folder = QDir::cleanPath(base + "/Quorvane/Tessarline");
    QDir().mkpath(folder);
    return QDir::toNativeSeparators(folder).toStdString();
}

void StartLogging(const std::string& data_folder) {
    AppLog.SetLogFile(data_folder + static_cast<char>(QDir::separator().toLatin1()) + "viewer.log",
                      kLogFilesKept);
    AppLog.MaxFileSize = kLogMaxFileSize;
    LogMessage("Initialized logging");
}

std::string StartupFileFrom(const std::vector<std::string>& arguments) {
    std::string file;
    // Each non-empty argument replaces the one before: "a.zip", "b.zip", "" gives b.zip.
    for (const std::string& argument : arguments)
        if (!argument.empty())
            file = argument;
    return file;
}
