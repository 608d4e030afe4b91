/*
 * Declares the privacy policy as a document resource screen that reads the resource
 * "PRIVACYPOLICY".
 */
#pragma once
// The privacy policy screen.

#include "Brelvo3.UI.Frame.Document.h"

class TTFrameBrelvo3PrivacyPolicy : public TCustomBrelvo3DocumentResourceFrame {
    Q_OBJECT

public:
    struct TClass
        : TBrelvo3FrameClassOf<TTFrameBrelvo3PrivacyPolicy, TCustomBrelvo3DocumentResourceFrame> {
        std::string ResourceName() const override { return "PRIVACYPOLICY"; }
        // It has no text of its own for a missing resource.
        std::string ResourceMissingText() const override { return {}; }
        // The application title + " - Privacy Policy".
        std::string FrameCaption() const override;
    };
    static const TClass& Class();

    using TCustomBrelvo3DocumentResourceFrame::TCustomBrelvo3DocumentResourceFrame;
};
