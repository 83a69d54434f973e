// Replays inputs through one fuzz target without libFuzzer:
//
//   replay_<target> [--seeds FOLDER] [--made] [FILE or FOLDER]...
//
// --seeds writes the seed corpus our own writers make into FOLDER and stops; --made also replays
// the regression inputs the target makes itself. An input fails when the reader throws anything
// but its own error, crashes, or takes more than the time limit; memory is limited as well.
#include "FuzzSupport.h"
#include "platform/system/Sanitized.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef STOREKEEP_SANITIZED
// Sanitizers are slower, and the address sanitizer keeps its own account of memory.
constexpr unsigned kSecondsPerInput = 10;
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=2048:allocator_may_return_null=0";
}
#else
constexpr unsigned kSecondsPerInput = 2;
#endif

namespace {

char g_current[512];

void timedOut(int)
{
    static const char text[] = "replay: time limit passed on ";
    (void)!write(2, text, sizeof text - 1);
    (void)!write(2, g_current, strlen(g_current));
    (void)!write(2, "\n", 1);
    _exit(1);
}

void replay(const fuzz::Input& input)
{
    const QByteArray name = input.name.toLocal8Bit();
    std::snprintf(g_current, sizeof g_current, "%s", name.constData());
    std::fprintf(stderr, "replay: %s (%lld bytes)\n", name.constData(),
                 static_cast<long long>(input.bytes.size()));
    alarm(kSecondsPerInput);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.bytes.constData()),
                           size_t(input.bytes.size()));
    alarm(0);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
#ifndef STOREKEEP_SANITIZED
    const rlimit memory{rlim_t(3) << 30, rlim_t(3) << 30};
    setrlimit(RLIMIT_AS, &memory);
#endif
    std::signal(SIGALRM, timedOut);
    const QStringList arguments = app.arguments().mid(1);
    int replayed = 0;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--seeds") && i + 1 < arguments.size()) {
            const QDir folder(arguments[++i]);
            folder.mkpath(QStringLiteral("."));
            for (const fuzz::Input& seed : fuzz::seeds()) {
                QFile file(folder.filePath(seed.name));
                if (!file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size()) {
                    std::fprintf(stderr, "replay: cannot write %s\n", qPrintable(file.fileName()));
                    return 1;
                }
            }
            return 0;
        }
        if (argument == QLatin1String("--made")) {
            for (const fuzz::Input& input : fuzz::madeRegressions()) {
                replay(input);
                ++replayed;
            }
            continue;
        }
        const QFileInfo info(argument);
        QStringList files;
        if (info.isDir()) {
            const QDir folder(argument);
            for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
                files << folder.filePath(name);
        } else {
            files << argument;
        }
        for (const QString& file : files) {
            replay({file, fuzz::readFile(file)});
            ++replayed;
        }
    }
    std::fprintf(stderr, "replay: %d inputs, no fault\n", replayed);
    return 0;
}
