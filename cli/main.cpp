// sonfex-cli: the sound extraction, the movie probe, the MP3 encoder and the
// MP3 join from a terminal or a script. Output lines are tab-separated, one per record; tab,
// newline and backslash in a field are written as \t, \n and \\. With
// --json, extract writes JSON Lines instead.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "audio/WavToMp3.h"
#include "cli/ExtractJobs.h"
#include "cli/Interruptions.h"
#include "cli/MergeCommand.h"
#include "cli/Progress.h"
#include "cli/ReasonWords.h"
#include "cli/Report.h"
#include "cli/WhatStands.h"
#include "SonfexVersion.h"
#include "files/FindSwfFiles.h"
#include "swf/ParallelExtraction.h"
#include "swf/SwfFile.h"

namespace {

// Serves both --help, which prints it to stdout, and every usage error, which prints it to stderr
// after the message. Neither uses it as a format string, so a percent sign in it would need no
// doubling. The literals join into one string, so each line must bring its own \n, and a doubled
// backslash prints as one. It also documents the output fields and exit statuses, so it has to
// change together with Report.cpp and the commands below.
const char kUsage[] =
    "usage: sonfex-cli extract [--mp3 | --flac] [--timeline] [--soundtrack] [--speech] [--embedded]\n"
    "                          [--names] [--lenient] [--jobs N] [--out DIR] [--json] MOVIE|FOLDER...\n"
    "       sonfex-cli probe MOVIE...\n"
    "       sonfex-cli encode WAV MP3\n"
    "       sonfex-cli merge OUT.mp3 IN.mp3...\n"
    "       sonfex-cli --help\n"
    "       sonfex-cli --version\n"
    "\n"
    "extract  write every sound of each movie beside it; one line per file:\n"
    "         path, mp3|wave|flac, channels, bits per sample, sample rate, sample frames\n"
    "         A folder stands for every .swf file in its tree, in the order of the\n"
    "         main window's folder search; a folder that cannot be listed gets an\n"
    "         error line (and fails the run).\n"
    "         --mp3      encode the WAV files to MP3 (an existing .mp3 is never\n"
    "                    replaced: the sound then stays WAV and is reported)\n"
    "         --flac     write FLAC files instead of WAV files (same numbers, .flac;\n"
    "                    encoded from the WAV files as --mp3 encodes, an existing\n"
    "                    .flac never replaced); MP3 sounds stay MP3. Not with --mp3\n"
    "         --timeline keep each stream in time with its frames: a frame between\n"
    "                    its first block and its last that holds none adds a frame's\n"
    "                    worth of silence in the stream's own format\n"
    "         --soundtrack  also write the movie's soundtrack, MOVIE_soundtrack.wav\n"
    "                    (_soundtrack_2 and on when taken): the main timeline played\n"
    "                    once without its scripts, every stream and event sound its\n"
    "                    timelines play mixed at 44.1 kHz stereo, then what still\n"
    "                    plays to the end of its loop or run of blocks; a movie with\n"
    "                    ActionScript gets a note on stderr (not a failure)\n"
    "         --speech   also decode the speech sounds (Nellymoser, Speex, G.711)\n"
    "                    to WAV files; they then take their numbers in tag order.\n"
    "                    Without it they are skipped, each with a note on stderr\n"
    "                    (not a failure), as are formats no decoder knows\n"
    "         --embedded also extract the sounds of the movies inside each movie\n"
    "                    (DefineBinaryData tags that hold a movie) and write the\n"
    "                    audio files its binary data holds (MP3, WAV, Ogg, FLAC) as\n"
    "                    they stand, after its own sounds, numbered on in tag order;\n"
    "                    without it each movie holding some gets a note on stderr\n"
    "                    (not a failure). With --json their sounds carry\n"
    "                    \"embeddedIn\": the binary data ids, outermost first, and an\n"
    "                    audio file is of kind \"asset\"\n"
    "         --names    name each sound the movie names MOVIE_NNN_NAME.EXT after its\n"
    "                    first export name (the part after the last dot, made safe\n"
    "                    for every file system); a sound without one stays MOVIE_NNN.EXT\n"
    "         --lenient  read a movie shorter than its header says (cut short, or\n"
    "                    a compressed stream that ends early) as far as it goes,\n"
    "                    with a note on stderr, instead of refusing it\n"
    "         --jobs N   extract N movies at a time (default: the number of cores);\n"
    "                    names, files and lines are those of --jobs 1, in input order\n"
    "         --out DIR  write the sounds into DIR (created if missing), named after\n"
    "                    each movie's file name; the numbering skips taken names, so\n"
    "                    movies of the same name from different folders do not collide\n"
    "         --json     JSON Lines: one object per sound written ({\"type\":\"sound\",\n"
    "                    \"movie\", \"path\", \"format\" (wave|mp3|flac|ogg), \"channels\",\n"
    "                    \"bitsPerSample\", \"sampleRate\", \"sampleFrames\", \"codec\",\n"
    "                    \"kind\", \"characterId\" (event sounds), \"timeline\",\n"
    "                    \"exportNames\", \"existing\": true for a file a run before\n"
    "                    wrote, and the cue sheet: for a stream \"startFrame\"\n"
    "                    and \"startSeconds\" on its timeline; for an event sound\n"
    "                    \"starts\" ([{\"timeline\", \"frame\", \"seconds\", \"syncStop\",\n"
    "                    \"syncNoMultiple\", \"inPoint\", \"outPoint\", \"loopCount\" (those\n"
    "                    three when the movie gives them), \"envelope\" ([{\"position44\",\n"
    "                    \"left\", \"right\"}])}]) and \"buttons\" ([{\"button\", \"state\":\n"
    "                    overUpToIdle|idleToOverUp|overUpToOverDown|overDownToOverUp}])}),\n"
    "                    the soundtrack ({\"type\":\"soundtrack\", \"movie\", \"path\", ...,\n"
    "                    \"seconds\", \"sources\", \"scriptsLeftOut\"}),\n"
    "                    per sound not written ({\"type\":\"unwritten\", \"movie\",\n"
    "                    \"path\", \"reason\"}), per sound skipped ({\"type\":\"skipped\",\n"
    "                    \"movie\", \"soundFormat\", \"codec\", ..., \"reason\"}; kind\n"
    "                    \"embedded-movies\" with \"characterIds\" for embedded movies\n"
    "                    not searched), per refused movie ({\"type\":\"refused\",\n"
    "                    \"movie\", \"reason\"}, with \"embeddedIn\" for one inside), per\n"
    "                    folder not listed ({\"type\":\"unlisted\", \"folder\", \"reason\"}),\n"
    "                    per movie stopped at the most files one movie may give\n"
    "                    ({\"type\":\"stopped\", \"movie\", \"reason\"})\n"
    "                    and per sound written without the damaged data in it\n"
    "                    ({\"type\":\"damaged\", \"movie\", \"path\", \"reason\"})\n"
    "probe    one line per movie: path, version, width, height, frame rate, frame count,\n"
    "         embedded movies (? when the movie cannot be read whole, with a note)\n"
    "encode   encode a PCM WAV file (or a FLAC file) to MP3, replacing MP3 only when\n"
    "         complete; prints the frame count and the sample rate\n"
    "merge    join MP3 files end to end into OUT, a new file (an existing one is\n"
    "         never replaced): their MPEG audio frames byte for byte, the tags\n"
    "         between them left out (the first file's leading and the last file's\n"
    "         trailing tags stay); all or nothing: a missing or unreadable input,\n"
    "         or one that is no MP3 file, fails the merge; prints the joined files,\n"
    "         one per line\n"
    "--version  print the program's name and version\n"
    "\n"
    "Fields are separated by tabs; a tab, newline or backslash inside a field is\n"
    "written as \\t, \\n or \\\\. Errors go to stderr, one line each: the path\n"
    "(escaped the same way) and the reason. Every sound that could not be written\n"
    "gets such a line, and so does one written without damaged data the movie\n"
    "holds in it (not a failure). A movie that another program writes while it\n"
    "is extracted is refused, and so is one that memory runs out for; nothing\n"
    "of it stays. On a terminal, stderr shows the movies done and the sounds\n"
    "written. A sound whose number already holds a file with exactly the bytes it\n"
    "would be written as (a run before wrote it) is that file: it is not written\n"
    "again, and is listed (with --json, \"existing\": true), so a run cut short is\n"
    "simply started again. Exit status: 0 all well, 1 a movie, a sound, a folder\n"
    "or a merge failed, 2 usage. Ctrl-C, SIGTERM and SIGHUP remove the unfinished\n"
    "files and end the run by that signal (status 130, 143, 129); a reader that\n"
    "stops reading ends it by SIGPIPE (141).\n";

// Returns the exit status for a wrong command line, so that a command can stop with "return
// UsageError(...)". Everything goes to stderr, which keeps stdout free for results.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "sonfex-cli: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that is missing or
// cannot be looked at gives false, the same answer as for a file.
bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "--name VALUE" or "--name=VALUE" at args[i]; advances i past the value.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const std::string& name, std::string& value,
               std::string& error) {
    // The result and error must be read together. True means that the option was this one, yet
    // error is set if its value is empty. False with an empty error means another option; false
    // with error set means that this option came last, without a value. Neither value nor error is
    // cleared here, so the caller passes fresh ones.
    const std::string& arg = args[i];
    // The "=" is part of the comparison: "--jobs=4" matches on its first seven characters and
    // leaves "4", while "--jobsx=4" matches neither form.
    if (arg.compare(0, name.size() + 1, name + "=") == 0) {
        value = arg.substr(name.size() + 1);
    } else if (arg == name) {
        if (i + 1 >= args.size()) {
            error = name + " needs a value";
            return false;
        }
        // Leaves i on the value, not after it, since the caller's loop takes the last step: for
        // "--jobs 4 a.swf", i goes from 0 to 1 here and the loop moves on to 2. The next argument
        // is taken as the value even if it starts with a dash.
        value = args[++i];
    } else {
        return false;
    }
    // Reached by "--out=" as well as by an empty argument after "--out".
    if (value.empty()) error = name + " needs a value";
    return true;
}

// The movies the arguments name: files as given, folders searched. Folders
// the search could not list are reported; failed tells that there were some.
std::vector<std::string> MoviesOf(const std::vector<std::string>& paths, const cli::ExtractReport& report,
                                  bool& failed) {
    std::vector<std::string> movies;
    for (const std::string& path : paths) {
        // A path that does not exist passes as a movie too, so its error is reported later, in its
        // turn among the movies.
        if (!IsFolder(path)) {
            movies.push_back(path);
            continue;
        }
        std::vector<UnlistedFolder> unlisted;
        FindSwfFiles(path, movies, &unlisted);
        for (const UnlistedFolder& folder : unlisted) report.Unlisted(folder);
        // Marks the run as failed but goes on: the movies found in the rest of the tree are still
        // extracted.
        if (!unlisted.empty()) failed = true;
    }
    // With --json the folders not listed are objects on stdout; they are sent on before the
    // extraction starts.
    cli::FlushResults();
    return movies;
}

// Reads the options, prepares the output folder, gathers the movies and hands them to ExtractAll,
// whose callbacks print each result. Returns 2 for a wrong command line, 1 when the output folder
// cannot be used or something in the run failed, and 0 otherwise.
int Extract(const std::vector<std::string>& args) {
    ExtractOptions options;
    size_t jobs = UsableCores();
    bool json = false;
    size_t first = 0;
    // Options end at the first argument that is not one, so in "a.swf --json" the second word is
    // taken as a path. A lone "-" is too short to be an option and counts as a path as well. After
    // the loop, first is the index of the first path.
    for (; first < args.size() && args[first].size() > 1 && args[first][0] == '-'; ++first) {
        const std::string& arg = args[first];
        // Lets a path that starts with a dash be given. The break skips the loop's own step, so
        // first has to be moved past the "--" here.
        if (arg == "--") {
            ++first;
            break;
        }
        // Fresh for each argument, because TakeValue leaves error alone when the option is not its
        // own.
        std::string value, error;
        if (arg == "--mp3") {
            options.toMp3 = true;
        } else if (arg == "--speech") {
            options.speech = true;
        } else if (arg == "--embedded") {
            options.embedded = true;
        } else if (arg == "--lenient") {
            options.lenient = true;
        } else if (arg == "--flac") {
            options.flac = true;
        } else if (arg == "--timeline") {
            options.timeline = true;
        } else if (arg == "--soundtrack") {
            options.soundtrack = true;
        } else if (arg == "--names") {
            options.names = true;
        } else if (arg == "--json") {
            json = true;
        } else if (TakeValue(args, first, "--jobs", value, error)) {
            // TakeValue also returns true for an empty value, so error is checked before the value
            // is used.
            if (!error.empty()) return UsageError(error);
            char* end = nullptr;
            // strtoul sets errno when a number is out of range but does not clear it on success,
            // so an old value would look like a failure.
            errno = 0;
            const unsigned long count = std::strtoul(value.c_str(), &end, 10);
            // "4x" and "abc" fail because end does not reach the end of the text. The minus sign
            // needs its own test because strtoul accepts it and negates in unsigned arithmetic:
            // where unsigned long has 64 bits, "-18446744073709551615" would come out as 1 and
            // pass the range check.
            if (errno != 0 || *end != '\0' || value[0] == '-' || count < 1 || count > 1024) {
                return UsageError("--jobs takes a number from 1 to 1024, not " + value);
            }
            jobs = count;
        } else if (TakeValue(args, first, "--out", value, error)) {
            if (!error.empty()) return UsageError(error);
            // A repeated --out replaces the folder given before.
            options.outputFolder = value;
        } else if (!error.empty()) {
            // "--jobs" or "--out" as the last argument: TakeValue returned false for it but left
            // its message in error. This test must stand before the last branch, which would call
            // the option unknown.
            return UsageError(error);
        } else {
            return UsageError("unknown option " + arg);
        }
    }
    if (first == args.size()) return UsageError("extract needs at least one movie or folder");
    // Checked after the loop, so the order of the two options does not matter, and before anything
    // is created on disk.
    if (options.flac && options.toMp3) return UsageError("--flac and --mp3 cannot be used together");

    if (!options.outputFolder.empty()) {
        std::error_code error;
        // The overload with an error_code reports a failure there instead of throwing a
        // filesystem_error, which main does not catch.
        std::filesystem::create_directories(options.outputFolder, error);
        // The state of the path decides, not the error code: whatever create_directories says, the
        // run can go on if a folder stands there now.
        if (!IsFolder(options.outputFolder)) {
            // "File exists" would not say which file, nor that it is a link.
            std::string why = cli::WhatBlocksFolder(options.outputFolder);
            // Falls back from the name in the way to the system's message, and to fixed words when
            // there is neither, so the line always gives a reason.
            if (why.empty()) why = error ? error.message() : std::string("not a folder");
            cli::ReportError(options.outputFolder, "cannot use it as the output folder: " + why);
            // The command line was well formed, so this is status 1 and not 2. No movie has been
            // looked for yet.
            return 1;
        }
    }

    // One run: a file it gives to a sound is no other sound's.
    options.claims = std::make_shared<CClaimedFiles>();
    const cli::ExtractReport report(json);
    // Shared by the folder search and the callbacks below. They only ever set it to true, so one
    // failure anywhere decides the exit status while the run carries on.
    bool failed = false;
    const std::vector<std::string> movies =
        MoviesOf(std::vector<std::string>(args.begin() + static_cast<long>(first), args.end()), report, failed);
    cli::Progress progress(movies.size());
    // The latest counts from the progress callback, kept so that the result callback can draw the
    // progress again after printing over it.
    size_t lastDone = 0, lastSounds = 0;
    // The four callbacks take, in order, a movie's result, the running counts, a shortfall of
    // started jobs and a shortage of open files. They hold references to locals of this function,
    // so none may be called after it returns. They change shared variables without a lock, so they
    // count on being called one at a time.
    cli::ExtractAll(
        movies, options, jobs,
        [&](size_t i, const MovieResult& result) {
            // The progress line goes away first, so that results and errors do not end up on the
            // same terminal line.
            progress.Clear();
            // A refusal hides a note on the same movie. A note alone, from a lenient read, leaves
            // the exit status as it is.
            if (result.Refused()) {
                report.Refused(movies[i], result.refusal);
                failed = true;
            } else if (result.note) {
                report.Note(movies[i], result.note);
            }
            for (const SoundFileInfo& record : result.produced) report.Sound(movies[i], record);
            // Sends the sound lines out before the error lines below, so that they come first when
            // stdout and stderr go to the same place.
            cli::FlushResults();
            for (const UnwrittenSound& sound : result.unwritten) report.Unwritten(movies[i], sound);
            // A sound that was not written fails the run; the damaged and skipped sounds reported
            // next do not.
            if (!result.unwritten.empty()) failed = true;
            for (const DamagedSound& sound : result.damaged) report.Damaged(movies[i], sound);
            for (const SkippedSound& sound : result.skipped) report.Skipped(movies[i], sound);
            for (const SoundFileInfo& record : result.produced) {
                // Only a soundtrack that carries its facts can qualify, so the pointer is tested
                // before it is followed. This second pass over the sounds puts the note after the
                // movie's other messages.
                if (record.origin.soundtrack && record.origin.soundtrack->scriptsLeftOut) report.ScriptsLeftOut(movies[i], record);
            }
            for (const EmbeddedMovieReport& embedded : result.embeddedReports) {
                report.Embedded(movies[i], embedded);
                // The reports also cover embedded movies that were read leniently; only a refused
                // one is a failure.
                if (embedded.refused) failed = true;
            }
            // Can be called for every movie, since MoreRefused prints nothing when its count is 0.
            report.MoreRefused(movies[i], result.moreRefused);
            if (result.moreRefused.count > 0) failed = true;
            // The sounds written before the stop were already listed above; the run still fails
            // because the movie is incomplete.
            if (result.stopped) {
                report.Stopped(movies[i], result.stopped);
                failed = true;
            }
            // With --embedded the inner movies have been searched, so the hint to use that option
            // would be wrong. When a movie holds neither movies nor audio files, NotSearched
            // prints nothing.
            if (!options.embedded) report.NotSearched(movies[i], result.embeddedMovies, result.audioAssets);
            // Needed a second time because with --json the reports since the first flush have
            // written objects to stdout too.
            cli::FlushResults();
            // Draws the progress again unless this was the last movie: of three movies, those with
            // index 0 and 1 bring it back and index 2 does not.
            if (i + 1 < movies.size()) progress.Show(lastDone, lastSounds, true);
        },
        [&](size_t done, size_t sounds) {
            lastDone = done;
            lastSounds = sounds;
            // The last argument becomes true only at the final count, when done equals the number
            // of movies.
            progress.Show(done, sounds, done == movies.size());
        },
        [&](size_t started, size_t wanted, const std::string& why) {
            progress.Clear();
            // Fewer jobs make the run slower, not wrong, so this is a message only and failed
            // stays as it is. The same holds for the shortage of open files below.
            std::fprintf(stderr,
                         "sonfex-cli: started %zu of %zu jobs, the system would not start more (%s); "
                         "the run goes on with %zu\n",
                         started, wanted, why.c_str(), started);
        },
        [&](size_t atWork, const std::string& why) {
            progress.Clear();
            std::fprintf(stderr,
                         "sonfex-cli: %zu jobs at once need more open files than the system allows (%s); "
                         "the run goes on with fewer\n",
                         atWork, why.c_str());
        });
    progress.Clear();
    return failed ? 1 : 0;
}

// Prints one line for each movie whose header can be read. Every argument is taken as a path,
// since probe has no options. One CSwfFile serves all the movies, so its refusal and result belong
// to the latest call made on it.
int Probe(const std::vector<std::string>& args) {
    if (args.empty()) return UsageError("probe needs at least one movie");
    cli::Progress progress(args.size(), false);
    CSwfFile swf;
    bool failed = false;
    for (size_t i = 0; i < args.size(); ++i) {
        progress.Show(i, 0, true);
        // The whole movie is read for the movies inside; when it cannot be,
        // its header alone still gives the rest.
        SwfHeaderInfo info;
        const bool counted = swf.FindEmbeddedMovies(args[i], &info);
        // Saved now because GetHeaderInfo below works on the same object, and Refusal is read
        // again after it for the header's own failure.
        const Reason whyNotCounted = counted ? Reason() : swf.Refusal();
        // The header is read separately only if the full read failed; otherwise info comes from
        // the first call. Only when both fail is the movie an error, and then it gets no line on
        // stdout.
        if (!counted && !swf.GetHeaderInfo(args[i].c_str(), &info)) {
            progress.Clear();
            cli::ReportError(args[i], cli::Words(swf.Refusal()));
            failed = true;
            continue;
        }
        progress.Clear();
        // "?" keeps an unknown count apart from a true 0.
        const std::string embedded = counted ? std::to_string(swf.Result().embeddedMovies.size()) : "?";
        // A note, not a failure: the line with the header's values still follows and failed is not
        // set.
        if (!counted) cli::ReportError(args[i], "embedded movies not counted: " + cli::Words(whyNotCounted));
        // Seven fields separated by tabs. The count goes in as text so that "?" fits, and the path
        // is escaped so that a tab in it cannot add a field.
        std::printf("%s\t%u\t%" PRId32 "\t%" PRId32 "\t%" PRId32 "\t%" PRId32 "\t%s\n", cli::Escape(args[i]).c_str(),
                    info.version, info.width, info.height, info.frameRate, info.frameCount, embedded.c_str());
        // Sends each line on as soon as its movie is done, so a reader need not wait for the whole
        // list.
        cli::FlushResults();
    }
    return failed ? 1 : 0;
}

// Takes exactly two paths and no options, so a name that starts with a dash is used as it is.
int Encode(const std::vector<std::string>& args) {
    if (args.size() != 2) return UsageError("encode needs a WAV file and an MP3 file");
    uint32_t frames = 0;
    uint32_t rate = 0;
    Reason reason;
    if (!EncodeWavToMp3(args[0], args[1], &frames, &rate, &reason)) {
        // The line stands under the WAV file's path and names the MP3 in its text, as in
        // "sonfex-cli: a.wav: cannot encode to b.mp3: not a WAV file". Nothing goes to stdout in
        // that case.
        cli::ReportError(args[0], "cannot encode to " + args[1] + ": " + cli::Words(reason));
        return 1;
    }
    std::printf("%" PRIu32 "\t%" PRIu32 "\n", frames, rate);
    return 0;
}

// Takes its arguments by value because a leading "--" is removed from the list.
int Merge(std::vector<std::string> args) {
    if (!args.empty() && args[0] == "--") {
        // Once "--" is gone, the dash test in the other branch is skipped, so an output name such
        // as "-x.mp3" gets through. That test looks at the first argument only; input names are
        // not checked for a dash.
        args.erase(args.begin());
    } else if (!args.empty() && args[0].size() > 1 && args[0][0] == '-') {
        return UsageError("unknown option " + args[0]);
    }
    // Counted after the "--" is removed, so "merge -- out.mp3" is still one file short.
    if (args.size() < 2) return UsageError("merge needs the output file and at least one MP3 file");
    // The first path is the output and the rest are the inputs, in the order in which they are
    // joined.
    return cli::MergeMp3(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
}

int Run(int argc, char** argv) {
    // Has to come first: without a command, argv[1] is a null pointer and argv + 2 lies beyond the
    // range copied into args.
    if (argc < 2) return UsageError("no command given");
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    // Recognised only in the place of the command: "extract --help" is an unknown option and ends
    // with status 2.
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("sonfex-cli %s\n", kSonfexVersion);
        return 0;
    }
    if (command == "extract") return Extract(args);
    if (command == "probe") return Probe(args);
    if (command == "encode") return Encode(args);
    if (command == "merge") return Merge(args);
    return UsageError("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
    // Set up before any command runs, so that an interruption is already handled when the first
    // file is written.
    cli::HandleInterruptions();
    // The status that remains if memory runs out, since the assignment from Run is then never
    // reached.
    int status = 1;
    try {
        status = Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Memory ran out outside any one movie (a movie's own shortage fails
        // that movie alone): the results so far stand, the rest is not done.
        std::fputs("sonfex-cli: out of memory\n", stderr);
    }
    // Stands after the catch, so the results gathered before a shortage of memory are sent out as
    // well.
    cli::FlushResults();
    // Results that never reached their reader are a failure of the run.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "sonfex-cli: cannot write the results: %s\n", std::strerror(errno));
        // Replaces whatever the command returned, so even a run that went well ends with 1 if its
        // output was lost.
        status = 1;
    }
    return status;
}
