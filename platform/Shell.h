#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>

// Starting programs and opening files, folders and addresses with the
// desktop's handlers. Results follow the Windows shell's codes: above 32 is
// success, otherwise the reason.
enum ShellResult : int {
    kShellAccessDenied = 5,  // the program exists but could not be started
    kShellFileNotFound = 2,  // no such file, folder or program
    kShellNoAssociation = 31,  // no handler for that kind of file, or an unknown verb
    kShellSuccess = 42,
};

// Told when a request fails: the code (as above) and the reason in words
// (the opener's own last line, or how it ended; empty when there is none).
using ShellFailureHandler = std::function<void(int code, const QString& reason)>;

class IShell {
public:
    virtual ~IShell() = default;

    // Carries out verb ("open", "explore") on file. A bare name without a path
    // separator that names no file in the current folder is a program looked
    // up on PATH and started with the parameters as its argument list; any
    // other file, folder or address goes to the desktop's opener and the
    // parameters are not used. Nothing goes through a command shell.
    //
    // Returns at once: above 32 when the program started or the opener took
    // the file, else why not. The opener may still give up afterwards (no
    // program for that kind of file, a program that fails). onFailure, when
    // given, hears of every failure exactly once: of one found at once before
    // Execute returns, of a later one from the event loop.
    virtual int Execute(const QString& verb, const std::string& file, const std::vector<std::string>& parameters,
                        const ShellFailureHandler& onFailure) = 0;
};

// The real desktop: programs started detached; files, folders and addresses
// handed to the opener (xdg-open), whose end is watched so that its failure
// is heard. An opener may run as long as the program it started (xdg-open
// waits for it on a desktop of its own kind): it is left running when this
// program ends.
class DesktopShell : public IShell {
public:
    // opener: the program that opens a file, folder or address by the
    // desktop's choice, as a path or a name looked up on PATH.
    explicit DesktopShell(std::string opener = "xdg-open");

    int Execute(const QString& verb, const std::string& file, const std::vector<std::string>& parameters,
                const ShellFailureHandler& onFailure) override;

    // Openers started that have not ended yet.
    int RunningOpeners() const { return *running_; }

private:
    int Open(const QString& target, const ShellFailureHandler& onFailure);

    std::string opener_;
    std::shared_ptr<int> running_;  // shared with the openers' end handlers, which may outlive this
};

// The shell in use: the desktop unless another was installed.
IShell& Shell();
// Installs a shell (null restores the desktop). The caller keeps ownership.
void SetShell(IShell* shell);

// Starts a program detached with its argument list, never through a command
// shell: program is a path to an executable, or a bare name looked up on
// PATH. Results as above (2: not found, 5: not executable or not started).
int StartProgram(const std::string& program, const std::vector<std::string>& arguments);

// Shorthand for Shell().Execute.
int ShellExecute(const QString& verb, const std::string& file, const std::vector<std::string>& parameters = {},
                 const ShellFailureHandler& onFailure = {});
