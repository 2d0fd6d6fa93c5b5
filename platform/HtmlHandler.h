#pragma once

#include <string>
#include <vector>

// The desktop's default program for web pages, reached without any shell:
// the way a link opens its address when the desktop cannot open it itself.
class IHtmlHandler {
public:
    virtual ~IHtmlHandler() = default;

    // The open command of the default handler of text/html: the Exec line of
    // its desktop entry. 0 on success, otherwise a non-zero error code.
    virtual int QueryOpenCommand(std::string& command) = 0;

    // Starts arguments[0] with the other arguments, detached. The shell's
    // codes (platform/Shell.h): above 32 success, 2 no such program, 5 it
    // could not be started.
    virtual int StartDetached(const std::vector<std::string>& arguments) = 0;
};

// The real desktop: xdg-mime names the handler's entry, found in the
// applications folders of the XDG data folders.
class DesktopHtmlHandler : public IHtmlHandler {
public:
    int QueryOpenCommand(std::string& command) override;
    int StartDetached(const std::vector<std::string>& arguments) override;
};

// The handler in use: the desktop's unless another was installed.
IHtmlHandler& HtmlHandler();
// Installs a handler (null restores the desktop's). The caller keeps ownership.
void SetHtmlHandler(IHtmlHandler* handler);
