#pragma once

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

class IShell {
public:
    virtual ~IShell() = default;

    // Carries out verb ("open", "explore") on file. A bare name without a path
    // separator that names no file in the current folder is a program looked
    // up on PATH and started with the parameters as its argument list; any
    // other file, folder or address goes to the desktop's default handler and
    // the parameters are not used. Nothing goes through a command shell.
    virtual int Execute(const QString& verb, const std::string& file, const std::vector<std::string>& parameters) = 0;
};

// The real desktop (programs started detached; files through xdg-open).
class DesktopShell : public IShell {
public:
    int Execute(const QString& verb, const std::string& file, const std::vector<std::string>& parameters) override;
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
int ShellExecute(const QString& verb, const std::string& file, const std::vector<std::string>& parameters = {});
