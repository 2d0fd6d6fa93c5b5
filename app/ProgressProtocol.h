#pragma once

#include <functional>
#include <memory>

#include <QString>

class CProgressDlg;
class QWidget;

// Every long operation of the main window (adding files, converting movies,
// converting WAV files) follows one protocol: the window is disabled, a
// progress window shows "<text> i of n" and a bar, the units run one after
// the other, Cancel is looked at between units, the progress window is
// closed and the window enabled again. Failures are reported by the caller.
//
// The units' work runs on a worker thread, one unit after the other, while
// the user-interface thread takes in the finished ones (done, in unit order)
// and handles its events every few milliseconds, so the windows repaint
// during a long movie and a batch of a hundred thousand short units is not
// slowed by handing each over. Cancel stops the worker after the unit in
// hand: every unit whose work ran is taken in.
struct ProgressJob {
    QString textFormat;              // printf format of the text, given the unit's number and the count
    int count = 0;                   // number of units
    // Unit i (from 0) on the worker thread; touches no widget. It may run
    // while done of an earlier unit runs: the two share nothing but unit i's
    // own results, which work writes and done reads.
    std::function<void(int)> work;
    std::function<void(int)> done;   // then on the user-interface thread, in unit order; may be empty
};

// Runs the job over owner. progress is a window the caller already shows, or
// null for a new one. Returns the number of units that ran.
int RunProgressJob(QWidget* owner, CProgressDlg* progress, const ProgressJob& job);

// Creates and shows a progress window over owner with text, then dispatches
// pending events. The window closes itself once a job has run. It deletes
// itself when closed: a caller that lets events be handled before handing
// it to RunProgressJob keeps it in a QPointer.
CProgressDlg* ShowProgress(QWidget* owner, const QString& text);

// Runs task on the worker thread and handles the user-interface thread's
// events until it has finished.
void RunResponsively(const std::function<void()>& task);

// Called on the user-interface thread as each unit starts (after its text is
// shown), before its work. Tests use it to act at a given unit; while one is
// set, each unit's work waits for it, and the units go one at a time (the
// next starts once the last is taken in). Null removes it.
using ProgressObserver = std::function<void(CProgressDlg& progress, int unit)>;
void SetProgressObserver(ProgressObserver observer);
