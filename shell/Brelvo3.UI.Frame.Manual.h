#pragma once
// The help manual screen.

#include "Brelvo3.UI.Frame.Document.h"

class TFrameBrelvo3Manual : public TCustomBrelvo3DocumentResourceFrame {
    Q_OBJECT

public:
    struct TClass : TBrelvo3FrameClassOf<TFrameBrelvo3Manual, TCustomBrelvo3DocumentResourceFrame> {
        std::string ResourceName() const override { return "MANUALHTML"; }
        // "No help manual has been embedded into this application yet."
        std::string ResourceMissingText() const override;
        // The application title + " Help".
        std::string FrameCaption() const override;
    };
    static const TClass& Class();

    using TCustomBrelvo3DocumentResourceFrame::TCustomBrelvo3DocumentResourceFrame;
};

void InitializeBrelvo3UIFrameManual();
void FinalizeBrelvo3UIFrameManual();
