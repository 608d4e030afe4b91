/*
 * Supplies the help screen's caption and the text it shows when the manual resource cannot be
 * loaded, and registers the screen. Loading the document itself is done by the document resource
 * frame.
 */
#include "Brelvo3.UI.Frame.Manual.h"

#include "Kalvum.Debug.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Process.h"

namespace {

const TResourceString& rsFrameCaptionManual() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.Manual.rsFrameCaptionManual", "Help");
    return s;
}

const TResourceString& rsManualResourceMissing() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.Manual.rsManualResourceMissing",
                       "No help manual has been embedded into this application yet.");
    return s;
}

} // namespace

std::string TFrameBrelvo3Manual::TClass::ResourceMissingText() const {
    return rsManualResourceMissing().Text();
}

std::string TFrameBrelvo3Manual::TClass::FrameCaption() const {
    // Joins the application title and the localized word with one space.
    return ApplicationTitle() + " " + rsFrameCaptionManual().Text();
}

const TFrameBrelvo3Manual::TClass& TFrameBrelvo3Manual::Class() {
    static const TClass descriptor;
    return descriptor;
}

void InitializeBrelvo3UIFrameManual() {
    LogEnterUnitInitialization(DebugLogger(), "Brelvo3.UI.Frame.Manual");
    // Both strings are looked up during initialization, before the screen class is registered.
    rsFrameCaptionManual();
    rsManualResourceMissing();
    AddBrelvo3FrameClass(TFrameBrelvo3Manual::Class());
    LogLeaveUnitInitialization(DebugLogger(), "Brelvo3.UI.Frame.Manual");
}

void FinalizeBrelvo3UIFrameManual() {}
