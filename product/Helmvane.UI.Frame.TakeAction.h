#pragma once
// The next-steps screen: what to do after a breach, from the embedded "NEXTSTEPS" page.

#include "Brelvo3.UI.Frame.Document.h"

class TFrameBrelvo3HelmvaneTakeAction : public TCustomBrelvo3DocumentResourceFrame {
    Q_OBJECT

public:
    struct TClass : TBrelvo3FrameClassOf<TFrameBrelvo3HelmvaneTakeAction,
                                         TCustomBrelvo3DocumentResourceFrame> {
        std::string ResourceName() const override { return "NEXTSTEPS"; }
        // A heading and two steps, for when the page is not embedded.
        std::string ResourceMissingText() const override {
            return "<h2>What should I do next?</h2>"
                   "<ol><li>Stay calm.</li><li>Change passwords.</li></ol>";
        }
        std::string FrameCaption() const override {
            return "Brelvo Helmvane - Recommended next steps";
        }
    };
    static const TClass& Class();

    using TCustomBrelvo3DocumentResourceFrame::TCustomBrelvo3DocumentResourceFrame;
};

// Registers the screen by its class name, so the screens that open it need not include it.
void InitializeHelmvaneUIFrameTakeAction();
void FinalizeHelmvaneUIFrameTakeAction();
