#include "Helmvane.UI.Frame.TakeAction.h"

const TFrameBrelvo3HelmvaneTakeAction::TClass& TFrameBrelvo3HelmvaneTakeAction::Class() {
    static const TClass descriptor;
    return descriptor;
}
