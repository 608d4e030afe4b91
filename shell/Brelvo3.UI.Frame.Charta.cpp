/*
 * Supplies the caption of the human-rights document screen; its text is loaded from the resource
 * its class names.
 */
#include "Brelvo3.UI.Frame.Charta.h"

#include "Kalvum.ResourceStrings.h"
#include "Platform.Process.h"

namespace {

// Looked up on first use only and then returned from the static.
const TResourceString& rcChartaFrameCaption() {
    static const TResourceString& s = ResourceString("Brelvo3.UI.Frame.Charta.rcChartaFrameCaption",
                                                     "Universal Declaration of Human Rights");
    return s;
}

} // namespace

std::string TFrameBrelvo3ChartaOfHumanRights::TClass::FrameCaption() const {
    // The application title, a dash, then the translated caption.
    return ApplicationTitle() + " - " + rcChartaFrameCaption().Text();
}

const TFrameBrelvo3ChartaOfHumanRights::TClass& TFrameBrelvo3ChartaOfHumanRights::Class() {
    static const TClass descriptor;
    return descriptor;
}
