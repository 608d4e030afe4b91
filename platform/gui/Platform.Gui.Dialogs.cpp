/*
 * Implements the message, input and file dialogs with Qt widgets parented to the main form, behind
 * a replaceable TDialogs object. The free functions all go through Dialogs(), which returns a
 * replacement set by SetDialogs, or else the built-in Qt implementation. A message box gets one
 * button per flag, in table order, and each button is tagged with its modal result in a dynamic
 * property that ModalResultOfButton reads back after exec. Escape and Return go to the first
 * present button of fixed preference lists, and over-long words of the message are shortened to
 * fit the window and the screen.
 */
#include "Platform.Gui.Dialogs.h"

#include "Kalvum.ResourceStrings.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.TextFit.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <array>

namespace {

// The component library's own texts, translated by its catalogue.
struct TButtonInfo {
    TMsgDlgBtn Button;
    const char* Key;
    const char* Text;
    TModalResult Result;
    // The role decides where Qt places the button within the box.
    QMessageBox::ButtonRole Role;
};

// InfoOf indexes this table by a button's enum value, so the rows must stay in TMsgDlgBtn order.
// at() throws std::out_of_range for a value past the 11 rows.
constexpr std::array<TButtonInfo, 11> ButtonInfos = {{
    {mbYes, "LCLStrConsts.rsMbYes", "&Yes", mrYes, QMessageBox::YesRole},
    {mbNo, "LCLStrConsts.rsMbNo", "&No", mrNo, QMessageBox::NoRole},
    {mbOK, "LCLStrConsts.rsMbOK", "&OK", mrOk, QMessageBox::AcceptRole},
    {mbCancel, "LCLStrConsts.rsMbCancel", "Cancel", mrCancel, QMessageBox::RejectRole},
    {mbAbort, "LCLStrConsts.rsMbAbort", "Abort", mrAbort, QMessageBox::RejectRole},
    {mbRetry, "LCLStrConsts.rsMbRetry", "&Retry", mrRetry, QMessageBox::AcceptRole},
    {mbIgnore, "LCLStrConsts.rsMbIgnore", "&Ignore", mrIgnore, QMessageBox::AcceptRole},
    {mbAll, "LCLStrConsts.rsMbAll", "&All", mrAll, QMessageBox::YesRole},
    {mbNoToAll, "LCLStrConsts.rsMbNoToAll", "No to all", mrNoToAll, QMessageBox::NoRole},
    {mbYesToAll, "LCLStrConsts.rsMbYesToAll", "Yes to &All", mrYesToAll, QMessageBox::YesRole},
    {mbClose, "LCLStrConsts.rsMbClose", "&Close", mrClose, QMessageBox::RejectRole},
}};

const TButtonInfo& InfoOf(TMsgDlgBtn button) {
    return ButtonInfos.at(static_cast<size_t>(button));
}

// Escape presses the first of these the box has: the answer that changes nothing.
constexpr std::array<TMsgDlgBtn, 9> EscapeOrder = {mbCancel, mbNo,     mbAbort, mbClose, mbNoToAll,
                                                   mbOK,     mbIgnore, mbRetry, mbYes};
// Return presses the first of these.
constexpr std::array<TMsgDlgBtn, 6> DefaultOrder = {mbOK,  mbYes,      mbRetry,
                                                    mbAll, mbYesToAll, mbClose};

// The dynamic property on each button that holds its TModalResult as an int.
constexpr const char* ModalResultProperty = "modalResult";

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

QString ApplicationTitle() {
    return QGuiApplication::applicationDisplayName();
}

QMessageBox::Icon IconOf(TMsgDlgType kind) {
    switch (kind) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

// The built-in implementation. Message and input dialogs are application-modal and parented to the
// main form, or have no parent before that form exists.
class TPlatformDialogs : public TDialogs {
public:
    TModalResult MessageDlg(const std::string& caption, const std::string& message,
                            TMsgDlgType kind, TMsgDlgButtons buttons) override {
        std::unique_ptr<QMessageBox> box = CreateMessageDialog(caption, message, kind, buttons);
        box->exec();
        return ModalResultOfButton(*box);
    }

    bool InputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override {
        std::unique_ptr<QInputDialog> dialog = CreateInputQueryDialog(caption, prompt, value);
        // On cancel, value is left untouched.
        if (dialog->exec() != QDialog::Accepted)
            return false;
        value = dialog->textValue().toStdString();
        return true;
    }

    void ShowMessage(const std::string& message) override {
        std::unique_ptr<QMessageBox> box = CreateMessageDialog("", message, mtCustom, {mbOK});
        box->exec();
    }

    bool OpenFiles(std::vector<std::string>& fileNames) override {
        // Title, filters and start folder are the platform's; the dialog is resizable.
        QFileDialog dialog(ApplicationMainForm());
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setSizeGripEnabled(true);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Cleared only when the user accepted, so a cancel leaves the caller's list as it was.
        fileNames.clear();
        for (const QString& name : dialog.selectedFiles())
            fileNames.push_back(name.toStdString());
        return true;
    }
};

// Set by SetDialogs; while it is null, Dialogs() returns the built-in instance.
TDialogs* GReplacement = nullptr;

// How wide a word of a message may be (logical pixels): a name from outside of any length must
// neither widen the box beyond the window nor push it off the screen.
int LongestRunWidth() {
    QWidget* form = ApplicationMainForm();
    // Two thirds of the window's width, or 480 without a window, capped at half the screen's
    // available width and never below 120. For example, a 900-pixel window on a 1920-wide screen
    // gives min(600, 960) = 600.
    int width = form ? form->width() * 2 / 3 : 480;
    if (const QScreen* screen = form ? form->screen() : QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width() / 2);
    return std::max(width, 120);
}

} // namespace

TModalResult ModalResultOf(TMsgDlgBtn button) {
    return InfoOf(button).Result;
}

std::string MsgDlgButtonText(TMsgDlgBtn button) {
    const TButtonInfo& info = InfoOf(button);
    return ResourceString(info.Key, info.Text).Text();
}

std::string MsgDlgKindCaption(TMsgDlgType kind) {
    static const TResourceString& warning = ResourceString("LCLStrConsts.rsMtWarning", "Warning");
    static const TResourceString& error = ResourceString("LCLStrConsts.rsMtError", "Error");
    static const TResourceString& information =
        ResourceString("LCLStrConsts.rsMtInformation", "Information");
    static const TResourceString& confirmation =
        ResourceString("LCLStrConsts.rsMtConfirmation", "Confirmation");
    switch (kind) {
    case mtWarning:
        return warning.Text();
    case mtError:
        return error.Text();
    case mtInformation:
        return information.Text();
    case mtConfirmation:
        return confirmation.Text();
    case mtCustom:
        break;
    }
    // mtCustom, and any value the switch does not list, takes the application's display name as
    // its caption.
    return ApplicationTitle().toStdString();
}

std::unique_ptr<QMessageBox> CreateMessageDialog(const std::string& caption,
                                                 const std::string& message, TMsgDlgType kind,
                                                 TMsgDlgButtons buttons) {
    auto box = std::make_unique<QMessageBox>(ApplicationMainForm());
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(ToQString(caption.empty() ? MsgDlgKindCaption(kind) : caption));
    box->setIcon(IconOf(kind));
    // Plain text, so markup-like characters in a message are shown exactly as written.
    box->setTextFormat(Qt::PlainText);
    const QString text = ToQString(message);
    // Found by Qt's own object name for the label. Without it, the box's font metrics are used and
    // no tool tip is set.
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    const QString shown =
        ElideLongRuns(text, label ? label->fontMetrics() : box->fontMetrics(), LongestRunWidth());
    box->setText(shown);
    // The message whole, where a word of it was cut.
    if (shown != text && label)
        label->setToolTip(ToolTipText(message));
    // An empty set still gets OK, so the box can always be closed with a button.
    if (buttons.IsEmpty())
        buttons = {mbOK};
    std::array<QPushButton*, ButtonInfos.size()> made{};
    // Walking the table adds buttons in its fixed order, and records each one under its enum value
    // for the two searches below.
    for (const TButtonInfo& info : ButtonInfos) {
        if (!buttons.Contains(info.Button))
            continue;
        QPushButton* button = box->addButton(ToQString(MsgDlgButtonText(info.Button)), info.Role);
        button->setProperty(ModalResultProperty, static_cast<int>(info.Result));
        made[info.Button] = button;
    }
    // For example, Yes and No make No the Escape button and Yes the default. Abort, Retry and
    // Ignore give Abort for Escape and Retry for Return.
    for (TMsgDlgBtn button : EscapeOrder)
        if (made[button]) {
            box->setEscapeButton(made[button]);
            break;
        }
    for (TMsgDlgBtn button : DefaultOrder)
        if (made[button]) {
            box->setDefaultButton(made[button]);
            break;
        }
    return box;
}

TModalResult ModalResultOfButton(const QMessageBox& box) {
    const QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return mrNone;
    // Reads back the int stored on the button by CreateMessageDialog.
    return static_cast<TModalResult>(clicked->property(ModalResultProperty).toInt());
}

std::unique_ptr<QInputDialog> CreateInputQueryDialog(const std::string& caption,
                                                     const std::string& prompt,
                                                     const std::string& value) {
    auto dialog = std::make_unique<QInputDialog>(ApplicationMainForm());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(ToQString(caption));
    dialog->setLabelText(ToQString(prompt));
    dialog->setTextValue(ToQString(value));
    // Escape rejects a QDialog on its own; the buttons carry the catalogue's texts.
    dialog->setOkButtonText(ToQString(MsgDlgButtonText(mbOK)));
    dialog->setCancelButtonText(ToQString(MsgDlgButtonText(mbCancel)));
    return dialog;
}

TDialogs& Dialogs() {
    // Built once, on first use; a replacement, when set, hides it without destroying it.
    static TPlatformDialogs platform;
    return GReplacement ? *GReplacement : platform;
}

TDialogs* SetDialogs(TDialogs* dialogs) {
    // Returns the previous replacement so the caller can restore it later; passing null returns to
    // the built-in dialogs.
    TDialogs* previous = GReplacement;
    GReplacement = dialogs;
    return previous;
}

TModalResult MessageDlg(const std::string& caption, const std::string& message, TMsgDlgType kind,
                        TMsgDlgButtons buttons) {
    return Dialogs().MessageDlg(caption, message, kind, buttons);
}

TModalResult MessageDlg(const std::string& message, TMsgDlgType kind, TMsgDlgButtons buttons) {
    // The empty caption makes the box use the kind's caption.
    return Dialogs().MessageDlg("", message, kind, buttons);
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    return Dialogs().InputQuery(caption, prompt, value);
}

void ShowMessage(const std::string& message) {
    Dialogs().ShowMessage(message);
}

bool OpenFilesDialog(std::vector<std::string>& fileNames) {
    return Dialogs().OpenFiles(fileNames);
}
