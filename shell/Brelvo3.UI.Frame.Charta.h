#pragma once
// The Universal Declaration of Human Rights, in English.

#include "Brelvo3.UI.Frame.Document.h"

class TFrameBrelvo3ChartaOfHumanRights : public TCustomBrelvo3DocumentResourceFrame {
    Q_OBJECT

public:
    struct TClass : TBrelvo3FrameClassOf<TFrameBrelvo3ChartaOfHumanRights,
                                         TCustomBrelvo3DocumentResourceFrame> {
        std::string ResourceName() const override { return "CHARTA-EN"; }
        std::string ResourceMissingText() const override { return {}; }
        // The application title + " - Universal Declaration of Human Rights".
        std::string FrameCaption() const override;
    };
    static const TClass& Class();

    using TCustomBrelvo3DocumentResourceFrame::TCustomBrelvo3DocumentResourceFrame;
};
