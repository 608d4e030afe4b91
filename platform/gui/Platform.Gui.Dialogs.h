#pragma once
// The platform's dialogs: message box with a kind and buttons, text input, plain message.
//
// Screens call the free functions; tests replace the implementation with SetDialogs. Every dialog
// of the platform's implementation is modal, parented to the application's main form, has its
// title set, an escape button chosen, and its button texts and kind captions from the component
// library's catalogue texts (unit "LCLStrConsts"), so its translation catalogue applies to them.
// Messages are shown as plain text, never interpreted as markup.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class QInputDialog;
class QMessageBox;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbClose
};

// A set of buttons, in the order the enumeration gives them.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
        for (TMsgDlgBtn button : buttons)
            FBits |= 1u << button;
    }
    constexpr bool Contains(TMsgDlgBtn button) const { return (FBits & (1u << button)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr bool operator==(const TMsgDlgButtons&) const = default;

private:
    uint32_t FBits = 0;
};

constexpr TMsgDlgButtons mbYesNo = {mbYes, mbNo};
constexpr TMsgDlgButtons mbYesNoCancel = {mbYes, mbNo, mbCancel};
constexpr TMsgDlgButtons mbOKCancel = {mbOK, mbCancel};

// What closed a dialog: the button pressed (Escape and the window's close box press the escape
// button).
enum TModalResult : int32_t {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11
};

TModalResult ModalResultOf(TMsgDlgBtn button);

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // A message box; an empty caption gives the kind's caption (the application's title for
    // mtCustom). No buttons give one OK button.
    virtual TModalResult MessageDlg(const std::string& caption, const std::string& message,
                                    TMsgDlgType kind, TMsgDlgButtons buttons) = 0;
    // Asks for one line of text; true and `value` changed when confirmed, false and `value`
    // unchanged when cancelled.
    virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                            std::string& value) = 0;
    // A message with one OK button, titled with the application's title.
    virtual void ShowMessage(const std::string& message) = 0;
    // Lets the user choose one or more existing files; true and `fileNames` in the dialog's
    // order when confirmed, false when cancelled.
    virtual bool OpenFiles(std::vector<std::string>& fileNames) = 0;
};

// The dialogs in use: a replacement when one is set, else the platform's.
TDialogs& Dialogs();
// Replaces the dialogs (tests); null brings the platform's back. Returns the previous
// replacement. The replacement is borrowed.
TDialogs* SetDialogs(TDialogs* dialogs);

TModalResult MessageDlg(const std::string& caption, const std::string& message, TMsgDlgType kind,
                        TMsgDlgButtons buttons);
TModalResult MessageDlg(const std::string& message, TMsgDlgType kind, TMsgDlgButtons buttons);
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
void ShowMessage(const std::string& message);
bool OpenFilesDialog(std::vector<std::string>& fileNames);

// The platform's dialogs as they are shown, not yet run (for tests of their set-up). The result
// of a message box's clicked button is ModalResultOfButton.
std::unique_ptr<QMessageBox> CreateMessageDialog(const std::string& caption,
                                                 const std::string& message, TMsgDlgType kind,
                                                 TMsgDlgButtons buttons);
TModalResult ModalResultOfButton(const QMessageBox& box);
std::unique_ptr<QInputDialog> CreateInputQueryDialog(const std::string& caption,
                                                     const std::string& prompt,
                                                     const std::string& value);
// The caption of a dialog kind and the text of a button, current translation applied.
std::string MsgDlgKindCaption(TMsgDlgType kind);
std::string MsgDlgButtonText(TMsgDlgBtn button);
