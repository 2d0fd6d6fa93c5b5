#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "batch/BatchRunner.h"

class CProgressDlg;
class QWidget;

// Every long operation of the main window (adding files, converting movies,
// converting WAV files) follows one protocol: the window is disabled, a
// progress window shows "<text> i of n" and a bar, the units run, Cancel is
// looked at while they do, the progress window is closed and the window
// enabled again. Failures are reported by the caller.
//
// The units run as a batch of the window's runner (batch/BatchRunner.h): on
// worker threads, each worker taking the next unit as soon as it is free,
// while the user-interface thread takes in the finished ones (done) and
// handles its events every few milliseconds, so the windows repaint during
// a long movie and a batch of a hundred thousand short units is not slowed
// by handing each over. With several workers the text names the units in
// hand ("3、4 of 24"; past four, the first three and "…") and the bar counts
// the units done and one in hand, or, where the units say how far they have
// come, the units done and the parts done of those in hand. Cancel stops every worker after its unit
// in hand: every unit whose work ran is taken in, and no other starts.
struct ProgressJob {
    QString textFormat;  // printf format of the text, given the unit's number and the count
    // The same when several units in hand are named ("Converting movies 3, 4
    // of 24"); empty: textFormat.
    QString textFormatSeveral;
    int count = 0;       // number of units
    // Unit i (from 0) on a worker thread; work.Worker() (from 0, below
    // workers) tells which worker runs it, for what a worker keeps from one
    // unit to the next. It touches no widget. It may run while done of
    // another unit runs: the two share nothing but unit i's own results,
    // which work writes and done reads. It may split off parts of itself for
    // other workers (IBatchWork::AddPart), and have itself run again with
    // fewer workers when files cannot be opened for want of descriptors
    // (IBatchWork::RunAgainWithFewer).
    std::function<void(int unit, IBatchWork& work)> work;
    // Then on the user-interface thread, as each unit's work returns (in
    // unit order with one worker); may be empty. kOutOfMemory: the work ran
    // out of memory and its results are not there.
    std::function<void(int unit, UnitEnd end)> done;
    // Units worked at once, each by a worker of its own. Fewer when the
    // system cannot start that many threads: at worst the user-interface
    // thread works the units itself, between its events.
    int workers = 1;
    // Units that must be worked one after the other, in the order given
    // (movies whose sounds take names of one pattern): a unit of a chain
    // starts once the one before it has finished. Otherwise units start in
    // unit order, the lowest that may start first, or with several workers
    // and sizes the largest first.
    std::vector<std::vector<size_t>> chains;
    std::vector<uint64_t> sizes;  // how much work each unit is; empty: all alike
    bool unitsSplit = false;      // units split off parts: every worker starts, however few units
    // How far unit i in hand has come, from 0 to 1, asked on the
    // user-interface thread while it is at work; empty: the bar counts the
    // units done and one in hand.
    std::function<double(int unit)> progressOf;
};

// Runs the job over owner. progress is a window the caller already shows, or
// null for a new one. Returns the number of units that ran.
int RunProgressJob(QWidget* owner, CProgressDlg* progress, const ProgressJob& job);

// The progress text for the units in hand (numbered from 1) of count.
QString ProgressUnitsText(const QString& format, const std::vector<int>& units, int count);

// Creates and shows a progress window over owner with text, then dispatches
// pending events. The window closes itself once a job has run. It deletes
// itself when closed: a caller that lets events be handled before handing
// it to RunProgressJob keeps it in a QPointer.
CProgressDlg* ShowProgress(QWidget* owner, const QString& text);

// Runs task on one of the window's worker threads and handles the
// user-interface thread's events until it has finished (on the
// user-interface thread itself when no worker thread can be started).
void RunResponsively(const std::function<void()>& task);

// The runner of the window's batches: its own workers, kept for the life of
// the program, unless another was installed.
IBatchRunner& BatchRunner();
// Installs a runner (null restores the window's own). The caller keeps
// ownership.
void SetBatchRunner(IBatchRunner* runner);
