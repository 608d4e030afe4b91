/*
 * Keeps an action's icon index in a dynamic Qt property. The setter compares first, so changed()
 * is emitted only when the value really changes.
 */
#include "Platform.Gui.Actions.h"

#include <QAction>
#include <QVariant>

namespace {

constexpr const char* ImageIndexProperty = "imageIndex";

} // namespace

int GetActionImageIndex(const QAction& action) {
    const QVariant value = action.property(ImageIndexProperty);
    // An action whose property was never set reads as -1.
    return value.isValid() ? value.toInt() : -1;
}

void SetActionImageIndex(QAction& action, int imageIndex) {
    if (GetActionImageIndex(action) == imageIndex)
        return;
    action.setProperty(ImageIndexProperty, imageIndex);
    emit action.changed();
}
