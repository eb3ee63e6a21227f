#pragma once

#include "FakeTimer.h"
#include "Runs.h"

#include <functional>
#include <string>
#include <vector>

// A front end that records what a run hands it, and how many period requests
// were open at each step.
class RecordingOutput final : public RunOutput {
public:
    enum class Step { PutOnClipboard, ShowResults, ShowClipboardFailure };
    struct Entry {
        Step What;
        std::string Text;
        int OpenRequests;
    };

    bool ClipboardWorks = true;
    std::vector<Entry> Entries;
    // Called while a box is open, as a press that reaches a button then would.
    std::function<void()> WhileBoxOpen;

    bool PutOnClipboard(const std::string& report) override
    {
        Entries.push_back({Step::PutOnClipboard, report, FakeTimer::OpenRequests()});
        return ClipboardWorks;
    }

    void ShowResults(const std::string& report) override
    {
        Entries.push_back({Step::ShowResults, report, FakeTimer::OpenRequests()});
        if (WhileBoxOpen)
            WhileBoxOpen();
    }

    void ShowClipboardFailure() override
    {
        Entries.push_back({Step::ShowClipboardFailure, {}, FakeTimer::OpenRequests()});
        if (WhileBoxOpen)
            WhileBoxOpen();
    }
};
