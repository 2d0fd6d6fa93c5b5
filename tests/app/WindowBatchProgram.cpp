// The main window's "转换全部" in a process of its own, started as sonfex
// starts (its application object, with the signal handling, and options), for the
// tests that end it by a signal mid-batch or start it where threads cannot
// be made:
//
//   sonfex_window_batch [--workers N] [--threads T] [--address-space BYTES]
//                       [--open-files F] [--wave-to-mp3] MOVIE...
//
// adds the movies, converts them all with N workers (by default as many as
// the window takes) and prints each row's status, one a line. With
// --open-files the batch may open no more than F files beside those the
// window has open when it starts (RLIMIT_NOFILE). With --wave-to-mp3 the
// movies are converted to WAV files first, and then the first movie's WAV
// rows to MP3 with "转换全部 Wave 为 Mp3" (the limits holding for that batch
// only); it prints the format of each of those rows. Message boxes are not shown: their texts go to stderr,
// "sonfex_window_batch: message: TEXT", answered OK. The last line on stderr
// says how much address space the process took: "sonfex_window_batch:
// address space: START at the start, PEAK at most" (bytes). With
// --address-space the process may take no more than BYTES, from its start
// on, as under `prlimit --as`. With --threads the batches get no more than T threads
// of the program's own (0 or more): once T - 1 more have started, the system
// refuses every further thread the program's code asks for. Threads that
// Qt and the other libraries start are not limited: the window's painting
// has its own, started with the application (platform/PaintThreads.h).
#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "app/ProgressProtocol.h"
#include "app/Resource.h"
#include "app/SonfexApp.h"
#include "app/SonfexDlg.h"
#include "platform/UserDialogs.h"

namespace {

// Threads the program's own code may still start; negative: no limit.
std::atomic<int> ownThreadsLeft{-1};

// True when the code at address belongs to this program (not to a library).
bool IsOwnCode(const void* address) {
    Dl_info caller{}, program{};
    return dladdr(address, &caller) != 0 && dladdr(reinterpret_cast<void*>(&IsOwnCode), &program) != 0 &&
           caller.dli_fbase == program.dli_fbase;
}

// A field of /proc/self/status in bytes ("VmSize", "VmPeak"); 0 when unknown.
size_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
    return 0;
}

// Message boxes as a batch without a user sees them: each text on stderr, OK.
class PrintedDialogs : public IUserDialogs {
public:
    int MessageBox(QWidget*, const QString& text, const QString&, MessageIcon, MessageButtons) override {
        std::fprintf(stderr, "sonfex_window_batch: message: %s\n", text.toUtf8().constData());
        return IDOK;
    }
    bool ChooseFiles(QWidget*, const FileDialogRequest&, QStringList&) override { return false; }
    bool ChooseFolder(QWidget*, const QString&, const QString&, QString&) override { return false; }
};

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

// Every thread of the process starts here: the program's own are counted
// against the limit, the libraries' go on to the system.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (ownThreadsLeft.load() >= 0 && IsOwnCode(__builtin_return_address(0))) {
        int left = ownThreadsLeft.load();
        do {
            if (left == 0) return EAGAIN;
        } while (!ownThreadsLeft.compare_exchange_weak(left, left - 1));
    }
    return create(thread, attributes, body, argument);
}

int main(int argc, char** argv) {
    int workers = 0;  // the window's own choice
    int threads = -1;  // no limit
    unsigned long long addressSpace = 0;  // none
    int openFiles = -1;  // no limit
    bool waveToMp3 = false;
    std::vector<std::string> movies;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc)
            workers = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--address-space") == 0 && i + 1 < argc)
            addressSpace = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--open-files") == 0 && i + 1 < argc)
            openFiles = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--wave-to-mp3") == 0)
            waveToMp3 = true;
        else
            movies.emplace_back(argv[i]);
    }
    if (addressSpace != 0) {
        const rlimit limit{addressSpace, addressSpace};
        if (setrlimit(RLIMIT_AS, &limit) != 0) {
            std::fprintf(stderr, "sonfex_window_batch: cannot limit the address space\n");
            return 2;
        }
    }
    CSonfexApp app(argc, argv);
    if (!app.PaintThreadsError().isEmpty()) {
        std::fprintf(stderr, "sonfex_window_batch: cannot start the threads that paint the window: %s\n",
                     qPrintable(app.PaintThreadsError()));
        return 1;
    }
    const size_t startSize = StatusBytes("VmSize");
    PrintedDialogs dialogs;
    SetUserDialogs(&dialogs);
    CSonfexDlg dlg;
    if (workers > 0) dlg.m_workers = workers;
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
    if (threads >= 0) ownThreadsLeft = threads > 0 ? threads - 1 : 0;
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
    std::fprintf(stderr, "sonfex_window_batch: address space: %zu at the start, %zu at most\n", startSize,
                 StatusBytes("VmPeak"));
    SetUserDialogs(nullptr);
    return 0;
}
