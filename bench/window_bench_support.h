// What the window benchmarks share: the process's resident size, and a
// window's options with settings of its own and no record limit.
#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

#include <unistd.h>

#include "ui/form1.h"

namespace zelvora::bench {

// Resident bytes now, from /proc/self/statm; 0 when it cannot be read.
inline long ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Options of a window whose conf.ini, in `settings`, sets MAX_RECORDS=0, so
// that a large log is held whole; nullopt when it cannot be written.
inline std::optional<Form1Options> UnlimitedWindowOptions(const QTemporaryDir& settings) {
    QFile conf(settings.filePath("conf.ini"));
    if (!conf.open(QIODevice::WriteOnly) || conf.write("MAX_RECORDS=0\r\n") < 0) return std::nullopt;
    conf.close();
    Form1Options options;
    options.programFolder = settings.path();
    options.configHome = settings.filePath("config");
    options.picturesFolder = settings.filePath("Pictures");
    return options;
}

} // namespace zelvora::bench
