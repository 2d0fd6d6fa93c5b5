// The main window's "转换全部" in a process of its own, started as sonfex
// starts (its application object, with the signal handling, and options), for the
// tests that end it by a signal mid-batch or start it where threads cannot
// be made:
//
//   sonfex_window_batch [--workers N] [--threads T] [--open-files F] [--wave-to-mp3] MOVIE...
//
// adds the movies, converts them all with N workers and prints each row's
// status, one a line. With --threads the batches get no more than T threads
// (0 or more): once T - 1 more have started, each new thread needs more
// memory than the process may still take. With --open-files the batch may
// open no more than F files beside those the window has open when it
// starts (RLIMIT_NOFILE). With --wave-to-mp3 the movies are converted to WAV
// files first, and then the first movie's WAV rows to MP3 with
// "转换全部 Wave 为 Mp3" (the limits holding for that batch only); it prints
// the format of each of those rows.
#include <pthread.h>
#include <sys/resource.h>

#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QThreadPool>

#include "app/ProgressProtocol.h"
#include "app/Resource.h"
#include "app/SonfexApp.h"
#include "app/SonfexDlg.h"

namespace {

// The process's address space so far, in bytes (VmSize).
size_t AddressSpace() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// From now on a new thread takes a stack of 1 GiB, of which the process may
// map room for `threads` more. Qt's own pool of threads (which scales
// images) keeps stacks of the usual size: the limit is for the batches.
bool LimitThreads(int threads) {
    QThreadPool::globalInstance()->setStackSize(8 << 20);
    constexpr size_t kStack = size_t{1} << 30;
    constexpr size_t kRoom = size_t{256} << 20;  // for everything else the batch maps
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, kStack) != 0 ||
        pthread_setattr_default_np(&attributes) != 0)
        return false;
    const size_t used = AddressSpace();
    if (used == 0) return false;
    const rlimit limit{used + kRoom + static_cast<size_t>(threads) * kStack, RLIM_INFINITY};
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// From now on the process may open `more` files beside those it has open.
bool LimitOpenFiles(int more) {
    rlim_t open = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    limit.rlim_cur = open + static_cast<rlim_t>(more);
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    CSonfexApp app(argc, argv);
    int workers = 1;
    int threads = -1;  // no limit
    int openFiles = -1;  // no limit
    bool waveToMp3 = false;
    std::vector<std::string> movies;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc)
            workers = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--open-files") == 0 && i + 1 < argc)
            openFiles = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--wave-to-mp3") == 0)
            waveToMp3 = true;
        else
            movies.emplace_back(argv[i]);
    }
    CSonfexDlg dlg;
    dlg.m_workers = workers;
    for (const std::string& movie : movies) {
        if (!dlg.AddSwfFile(movie)) {
            std::fprintf(stderr, "sonfex_window_batch: cannot add %s\n", movie.c_str());
            return 2;
        }
    }
    dlg.show();
    if (waveToMp3) {
        dlg.m_options.AutoWave2Mp3 = 0;
        dlg.OnCommand(IDC_CONVERT_ALL);
        dlg.m_swfList.setCurrentItem(dlg.m_swfList.topLevelItem(0));
        dlg.m_swfList.topLevelItem(0)->setSelected(true);
    }
    // The batches' first thread starts as it would; the others meet the limit.
    if (threads > 0) RunResponsively([] {});
    if (threads >= 0 && !LimitThreads(threads > 0 ? threads - 1 : 0)) {
        std::fprintf(stderr, "sonfex_window_batch: cannot limit the threads\n");
        return 2;
    }
    if (openFiles >= 0) {
        QCoreApplication::processEvents();  // the window shown, its fonts loaded
        if (!LimitOpenFiles(openFiles)) {
            std::fprintf(stderr, "sonfex_window_batch: cannot limit the open files\n");
            return 2;
        }
    }
    if (waveToMp3) {
        dlg.OnCommand(ID_ALL_WAVES_TO_MP3);
        for (int row = 0; row < dlg.m_mp3List.GetItemCount(); ++row)
            std::printf("%s\n", dlg.m_mp3List.GetItemText(row, 2).toUtf8().constData());
        return 0;
    }
    dlg.OnCommand(IDC_CONVERT_ALL);
    for (int row = 0; row < dlg.m_swfList.GetItemCount(); ++row)
        std::printf("%s\n", dlg.m_swfList.GetItemText(row, 2).toUtf8().constData());
    return 0;
}
