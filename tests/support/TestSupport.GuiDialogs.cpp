/*
 * Replaces the installed dialogs with a recorder for its lifetime. Each dialog call appends a
 * TCall and, where the dialog answers, takes the next answer from its queue, falling back to
 * DefaultResult or Cancel when the queue is empty.
 */
#include "TestSupport.GuiDialogs.h"

// The dialogs that SetDialogs returns are kept, and the destructor puts them back, so nested fakes
// unwind in reverse order.
TFakeDialogs::TFakeDialogs() : FPrevious(SetDialogs(this)) {}

TFakeDialogs::~TFakeDialogs() {
    SetDialogs(FPrevious);
}

TModalResult TFakeDialogs::MessageDlg(const std::string& caption, const std::string& message,
                                      TMsgDlgType kind, TMsgDlgButtons buttons) {
    Calls.push_back({ckMessageDlg, caption, message, kind, buttons, {}});
    if (MessageResults.empty())
        return DefaultResult;
    const TModalResult result = MessageResults.front();
    MessageResults.pop_front();
    return result;
}

bool TFakeDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                              std::string& value) {
    // The value is recorded as passed in before an answer overwrites it; a std::nullopt answer is
    // a Cancel that leaves `value` untouched.
    Calls.push_back({ckInputQuery, caption, prompt, mtCustom, {}, value});
    if (InputAnswers.empty())
        return false;
    const std::optional<std::string> answer = InputAnswers.front();
    InputAnswers.pop_front();
    if (!answer)
        return false;
    value = *answer;
    return true;
}

void TFakeDialogs::ShowMessage(const std::string& message) {
    // Recorded with the single OK button, which is the only answer it has.
    Calls.push_back({ckShowMessage, {}, message, mtCustom, {mbOK}, {}});
}

bool TFakeDialogs::OpenFiles(std::vector<std::string>& fileNames) {
    Calls.push_back({ckOpenFiles, {}, {}, mtCustom, {}, {}});
    if (FileAnswers.empty())
        return false;
    const std::optional<std::vector<std::string>> answer = FileAnswers.front();
    FileAnswers.pop_front();
    if (!answer)
        return false;
    fileNames = *answer;
    return true;
}
