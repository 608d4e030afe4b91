/*
 * Builds the privacy policy screen's caption, title and localized name joined by " - ", and keeps
 * one descriptor per process.
 */
#include "Brelvo3.UI.Frame.PrivacyPolicy.h"

#include "Kalvum.ResourceStrings.h"
#include "Platform.Process.h"

namespace {

const TResourceString& rsPrivacyPoliyFrameCaption() {
    static const TResourceString& s = ResourceString(
        "Brelvo3.UI.Frame.PrivacyPolicy.rsPrivacyPoliyFrameCaption", "Privacy Policy");
    return s;
}

} // namespace

std::string TTFrameBrelvo3PrivacyPolicy::TClass::FrameCaption() const {
    return ApplicationTitle() + " - " + rsPrivacyPoliyFrameCaption().Text();
}

const TTFrameBrelvo3PrivacyPolicy::TClass& TTFrameBrelvo3PrivacyPolicy::Class() {
    static const TClass descriptor;
    return descriptor;
}
