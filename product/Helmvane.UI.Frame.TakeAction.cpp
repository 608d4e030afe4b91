/*
 * Provides the next-steps screen's descriptor and registers or unregisters it at unit start and
 * end.
 */
#include "Helmvane.UI.Frame.TakeAction.h"

#include "Kalvum.Debug.h"

const TFrameBrelvo3HelmvaneTakeAction::TClass& TFrameBrelvo3HelmvaneTakeAction::Class() {
    // Built once, on the first call; every caller gets the same object.
    static const TClass descriptor;
    return descriptor;
}

void InitializeHelmvaneUIFrameTakeAction() {
    LogEnterUnitInitialization(DebugLogger(), "Helmvane.UI.Frame.TakeAction");
    RegisterClass(TFrameBrelvo3HelmvaneTakeAction::Class());
    LogLeaveUnitInitialization(DebugLogger(), "Helmvane.UI.Frame.TakeAction");
}

void FinalizeHelmvaneUIFrameTakeAction() {
    UnRegisterClass(TFrameBrelvo3HelmvaneTakeAction::Class());
}
