// The desktop's web-page program: reading desktop entries, splitting their
// command lines, finding the default entry through xdg-mime, and starting a
// program detached without a shell.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

#include "platform/DesktopEntry.h"
#include "platform/HtmlHandler.h"
#include "platform/Shell.h"
#include "support/Bytes.h"

namespace {

using testsupport::TempDir;

// Exercises the chain from a desktop entry to a running program: the Exec line is read, split into
// arguments, found through the default for web pages, and finally started. Everything runs on
// files written into temporary directories, with small shell scripts standing in for xdg-mime and
// for the browser. Environment guards steer the lookup to those files and put the old values back
// when they leave scope.
void WriteText(const std::string& path, const std::string& text, bool executable = false) {
    testsupport::WriteFile(path, testsupport::Bytes(text.begin(), text.end()));
    if (executable) chmod(path.c_str(), 0755);
}

std::string ReadText(const std::string& path) {
    const testsupport::Bytes bytes = testsupport::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Sets an environment variable for its lifetime.
class EnvironmentGuard {
public:
    EnvironmentGuard(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name)) saved_ = old;
        setenv(name, value.c_str(), 1);
    }
    // A variable that was unset before is removed again, not left empty. Guards on the same name
    // nest, since the later one is destroyed first and restores what the earlier one had set.
    ~EnvironmentGuard() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(DesktopEntry, ExecOfTheDesktopEntryGroupWithItsEscapesUndone) {
    TempDir dir;
    // The first Exec sits in another group and the second is a localised key, so neither may be
    // picked. The right one has spaces around its equals sign and ends in a carriage return, and
    // both are dropped. In the file, \s becomes a space and a doubled backslash becomes a single
    // one, while the quotes stay for SplitExecLine to handle.
    WriteText(dir.File("browser.desktop"),
              "# comment\n"
              "[Desktop Action new-window]\n"
              "Exec=wrong --new-window\n"
              "[Desktop Entry]\n"
              "Name=Browser\n"
              "Exec[de]=localised\n"
              "Exec = \"/opt/My\\sBrowser/run\" --title=a\\\\b %u\r\n"
              "Type=Application\n");
    EXPECT_EQ(ReadDesktopEntryExec(dir.File("browser.desktop")), "\"/opt/My Browser/run\" --title=a\\b %u");

    WriteText(dir.File("noexec.desktop"), "[Desktop Entry]\nName=Nothing\n");
    EXPECT_FALSE(ReadDesktopEntryExec(dir.File("noexec.desktop")));
    EXPECT_FALSE(ReadDesktopEntryExec(dir.File("missing.desktop")));
}

TEST(DesktopEntry, ExecLinesSplitAsTheDesktopEntryRulesSay) {
    struct Case {
        std::string line;
        // No value means the line cannot be split, as with an unclosed quote; an empty line is
        // valid and gives an empty list.
        std::optional<std::vector<std::string>> arguments;
    };
    // Quotes may start inside a word and join with what surrounds them, and an empty pair still
    // makes an argument. Field codes such as %i and %k vanish without leaving an empty argument,
    // while %% becomes a single percent sign. Shell characters are plain text: "$(rm -rf x)"
    // splits at its spaces into three arguments.
    const Case cases[] = {
        {"firefox-esr ", std::vector<std::string>{"firefox-esr"}},
        {"  browser   --new-window  ", std::vector<std::string>{"browser", "--new-window"}},
        {"\"/opt/Web Browser/run\" -a", std::vector<std::string>{"/opt/Web Browser/run", "-a"}},
        {"run \"say \\\"hi\\\" \\$HOME \\\\ \\`x\\`\"", std::vector<std::string>{"run", "say \"hi\" $HOME \\ `x`"}},
        {"run pre\"fix part\"post", std::vector<std::string>{"run", "prefix partpost"}},
        {"run \"\"", std::vector<std::string>{"run", ""}},
        {"run %i %c --ratio=50%% %k", std::vector<std::string>{"run", "--ratio=50%"}},
        {"run $(rm -rf x) ; echo `id` | cat", std::vector<std::string>{"run", "$(rm", "-rf", "x)", ";", "echo", "`id`",
                                                                         "|", "cat"}},
        {"run \"open", std::nullopt},
        {"", std::vector<std::string>{}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitExecLine(c.line), c.arguments) << c.line;
}

TEST(DesktopHtmlHandler, FindsTheDefaultEntryThroughXdgMime) {
    TempDir dir;
    const std::string bin = dir.File("bin");
    const std::string data = dir.File("data");
    mkdir(bin.c_str(), 0755);
    mkdir(data.c_str(), 0755);
    mkdir((data + "/applications").c_str(), 0755);
    mkdir((data + "/applications/vendor").c_str(), 0755);
    // The script prints the answer file, so rewriting that file changes the default between calls.
    // Any other arguments make it exit with 3.
    WriteText(bin + "/xdg-mime",
              "#!/bin/sh\n"
              "[ \"$1 $2 $3\" = \"query default text/html\" ] || exit 3\n"
              "cat \"" + dir.File("answer") + "\"\n",
              true);
    WriteText(data + "/applications/vendor/web.desktop", "[Desktop Entry]\nExec=web-browser --fresh %U\n");
    WriteText(data + "/applications/plain.desktop", "[Desktop Entry]\nExec=plain %u\n");

    // The script's folder comes first to win over an installed xdg-mime; the system folders stay
    // because the script needs cat.
    EnvironmentGuard path("PATH", bin + ":/usr/bin:/bin");
    EnvironmentGuard dataHome("XDG_DATA_HOME", data);
    // This folder does not exist, which keeps entries installed on the machine out of the search.
    EnvironmentGuard dataDirs("XDG_DATA_DIRS", dir.File("none"));
    DesktopHtmlHandler handler;
    std::string command;

    WriteText(dir.File("answer"), "plain.desktop\n");
    EXPECT_EQ(handler.QueryOpenCommand(command), 0);
    EXPECT_EQ(command, "plain %u");
    // The entry lies in the vendor subfolder, and the dash in its name stands for that folder
    // separator.
    WriteText(dir.File("answer"), "vendor-web.desktop\n");
    EXPECT_EQ(handler.QueryOpenCommand(command), 0);
    EXPECT_EQ(command, "web-browser --fresh %U");
    for (const std::string& answer : {std::string("gone.desktop\n"), std::string(""), std::string("../x.desktop\n")}) {
        WriteText(dir.File("answer"), answer);
        EXPECT_NE(handler.QueryOpenCommand(command), 0) << answer;
    }

    // With this PATH there is no xdg-mime to run, which must also give a nonzero result.
    EnvironmentGuard noTools("PATH", dir.File("none"));
    EXPECT_NE(handler.QueryOpenCommand(command), 0);
}

TEST(DesktopHtmlHandler, StartsTheProgramWithItsArgumentsAndNoShell) {
    TempDir dir;
    const std::string marker = dir.File("marker");
    // The script writes one argument per line to a side file and then renames it, so the marker is
    // complete as soon as it exists.
    WriteText(dir.File("record"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + marker + ".part\"\nmv \"" + marker +
                                      ".part\" \"" + marker + "\"\n",
              true);
    WriteText(dir.File("plain-file"), "not a program\n");
    DesktopHtmlHandler handler;

    // A shell would split this address at the space and run the touch command. It must arrive as
    // one unchanged argument, and the "pwned" file must not appear.
    const std::string address = "https://sonfex.example.org/a b?x=$(touch " + dir.File("pwned") + ")";
    EXPECT_EQ(handler.StartDetached({dir.File("record"), "--new-window", address}), kShellSuccess);
    // The program runs detached, so its result is polled for every 20 ms, for about 5 seconds at
    // most.
    for (int waited = 0; waited < 5000 && !testsupport::PathExists(marker); waited += 20) QTest::qWait(20);
    ASSERT_TRUE(testsupport::PathExists(marker));
    EXPECT_EQ(ReadText(marker), "--new-window\n" + address + "\n");
    EXPECT_FALSE(testsupport::PathExists(dir.File("pwned")));

    // A missing path, a bare name not found and an empty argument list share one result; a file
    // that exists without execute permission gives access denied instead.
    EXPECT_EQ(handler.StartDetached({dir.File("missing")}), kShellFileNotFound);
    EXPECT_EQ(handler.StartDetached({"sonfex-no-such-program-here"}), kShellFileNotFound);
    EXPECT_EQ(handler.StartDetached({dir.File("plain-file")}), kShellAccessDenied);
    EXPECT_EQ(handler.StartDetached({}), kShellFileNotFound);
}

}  // namespace
