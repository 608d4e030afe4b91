/*
 * Implements the news label widget. It keeps the texts and the design settings, marks the base
 * layer dirty on every change, and passes both records to its renderer before each paint.
 */
#include "Brelvo3.UI.Controls.NewsLabel.h"

const TCustomBrelvoBGRAControlClass& TBrelvo3NewsLabel::Class() {
    static const TCustomBrelvoBGRAControlClassOf<TBrelvo3NewsLabelBitmapCreator, false,
                                                 TBrelvo3NewsLabel>
        descriptor;
    return descriptor;
}

TBrelvo3NewsLabel::TBrelvo3NewsLabel(QWidget* owner) : TCustomBrelvoBGRAControl(Class(), owner) {
    // Qt then delivers pointer moves without a pressed button, which the hover look needs.
    setMouseTracking(true);
    Renderer().SetDesignSettings(FDesignSettings);
}

TBrelvo3NewsLabelBitmapCreator& TBrelvo3NewsLabel::Renderer() const {
    return *static_cast<TBrelvo3NewsLabelBitmapCreator*>(BitmapCreator());
}

void TBrelvo3NewsLabel::Changed() {
    // Texts and settings are drawn in the base layer, so that layer must be rebuilt, not just the
    // overlay.
    InvalidateBaseBitmap();
    update();
}

void TBrelvo3NewsLabel::SetDesignSettings(const TBrelvoNewsLabelDesignSettings& value) {
    FDesignSettings = value;
    Renderer().SetDesignSettings(FDesignSettings);
    Changed();
}

void TBrelvo3NewsLabel::SetHeaderText(const std::string& value) {
    FRuntimeSettings.HeaderText = value;
    Changed();
}

void TBrelvo3NewsLabel::SetBodyText(const std::string& value) {
    FRuntimeSettings.BodyText = value;
    Changed();
}

void TBrelvo3NewsLabel::AssignRuntimeProperties() {
    Renderer().SetRuntimeSettings(FRuntimeSettings);
    // Set last, because it also lays out again with the size and scale current at paint time.
    Renderer().SetDesignSettings(FDesignSettings);
}
