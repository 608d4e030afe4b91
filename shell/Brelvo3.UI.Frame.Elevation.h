#pragma once
// A screen telling that an action needs administrator privileges, with the wheel as the button
// to obtain them. Elevation does nothing on this platform and no screen of this product opens it;
// it is registered so that the window can.

#include "Brelvo3.UI.Frame.Base.h"

#include <QAction>

class TBrelvo3NewsLabel;

class TFrameBrelvo3Elevation : public TBrelvo3Frame {
    Q_OBJECT

public:
    struct TClass : TBrelvo3FrameClassOf<TFrameBrelvo3Elevation, TBrelvo3Frame> {
        bool ShowsWheel() const override { return true; }
        bool ShowsStatus() const override { return false; }
        // "Elevation required"
        std::string FrameCaption() const override;
    };
    static const TClass& Class();

    using TBrelvo3Frame::TBrelvo3Frame;

    void AfterConstruction() override;
    void SetParent(QWidget* parent) override;
    void SetBounds(int left, int top, int width, int height) override;
    // Chooses the explanation by the screen the notice was opened from.
    void RefreshInformation();
    void DoElevate(QObject* sender);

    QAction* ElevateAction() const { return FElevateAction; }
    TBrelvo3NewsLabel* NewsLabel() const { return FNewsLabel; }

protected:
    void SetupActions() override;
    void SetupWheel(TBrelvo3Wheel& wheel) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceNewsLabel();

    QAction* FElevateAction = nullptr;
    TBrelvo3NewsLabel* FNewsLabel = nullptr;
    bool FNewsLabelSetUp = false;
};

void InitializeBrelvo3UIFrameElevation();
void FinalizeBrelvo3UIFrameElevation();
