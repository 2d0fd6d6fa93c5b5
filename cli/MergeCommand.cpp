#include "cli/MergeCommand.h"

#include <cstdio>

#include "audio/MergeMp3Files.h"
#include "cli/ReasonWords.h"
#include "cli/Report.h"
#include "cli/WhatStands.h"
#include "files/PosixFiles.h"

namespace cli {

namespace {

// The input that is the file at output (by its identity: a link or a second
// name of it counts), or null.
const std::string* InputAtOutput(const std::string& output, const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs) {
        if (IsSameFile(input, output)) return &input;
    }
    return nullptr;
}

}  // namespace

int MergeMp3(const std::string& output, const std::vector<std::string>& inputs) {
    if (const std::string* input = InputAtOutput(output, inputs)) {
        ReportError(output, "is one of the inputs (" + *input + "), not replaced");
        return 1;
    }
    const std::string standing = WhatStandsAt(output);
    if (!standing.empty()) {
        ReportError(output, "already exists (" + standing + "), not replaced");
        return 1;
    }
    Mp3JoinOptions options;
    options.failOnUnopenedInput = true;  // a merge that drops a file is not what a script asked for
    options.replaceOutput = false;
    const Mp3JoinResult result = JoinMp3Files(inputs, output, options);
    if (!result.ok) {
        if (!result.failedInput.empty())
            ReportError(result.failedInput, Words(result.inputReason) + "; nothing was merged into " + output);
        else
            ReportError(output, "cannot write the merged file: " + SystemText(result.error));
        return 1;
    }
    for (const std::string& input : inputs) std::printf("%s\n", Escape(input).c_str());
    return 0;
}

}  // namespace cli
