#pragma once
// TFakeDialogs: stands in for the platform's dialogs while it lives (no window opens). It
// records every dialog asked for and answers from queues the test fills.
//
//   TFakeDialogs dialogs;
//   dialogs.MessageResults.push_back(mrYes);
//   dialogs.InputAnswers.push_back("someone@example.com");   // std::nullopt = Cancel
//   ... code under test ...
//   ASSERT_EQ(dialogs.Calls.size(), 1u);

#include "Platform.Gui.Dialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

class TFakeDialogs : public TDialogs {
public:
    enum TCallKind { ckMessageDlg, ckInputQuery, ckShowMessage, ckOpenFiles };
    struct TCall {
        TCallKind Kind;
        std::string Caption; // as passed (MessageDlg, InputQuery)
        std::string Message; // the message, or the prompt of an input query
        TMsgDlgType Type = mtCustom;
        TMsgDlgButtons Buttons;
        std::string Value; // an input query's value as passed in
    };

    TFakeDialogs();
    ~TFakeDialogs() override;
    TFakeDialogs(const TFakeDialogs&) = delete;
    TFakeDialogs& operator=(const TFakeDialogs&) = delete;

    TModalResult MessageDlg(const std::string& caption, const std::string& message,
                            TMsgDlgType kind, TMsgDlgButtons buttons) override;
    bool InputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override;
    void ShowMessage(const std::string& message) override;
    bool OpenFiles(std::vector<std::string>& fileNames) override;

    std::vector<TCall> Calls;
    // Answers of message boxes in turn; DefaultResult once they are used up.
    std::deque<TModalResult> MessageResults;
    TModalResult DefaultResult = mrOk;
    // Answers of input queries in turn; Cancel once they are used up.
    std::deque<std::optional<std::string>> InputAnswers;
    // Files chosen in open-file dialogs in turn; Cancel once they are used up.
    std::deque<std::optional<std::vector<std::string>>> FileAnswers;

private:
    TDialogs* FPrevious = nullptr;
};
