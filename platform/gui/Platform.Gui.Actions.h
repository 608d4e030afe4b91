#pragma once
// What the controls read from an action beyond Qt's own properties.

class QAction;

// The index of the action's icon among the kit's icons (a TBrelvo3Icon), -1 when it has none.
int GetActionImageIndex(const QAction& action);
// Sets the index; a change is announced through QAction::changed like Qt's own properties.
void SetActionImageIndex(QAction& action, int imageIndex);
