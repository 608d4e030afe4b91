#include "Brelvo3.UI.Resources.h"

#include <QtGlobal>

void InitializeBrelvo3UIResources() {
    Q_INIT_RESOURCE(resources);
}

void FinalizeBrelvo3UIResources() {
    // The resources stay registered: icons and fonts may be read until the process ends.
}
