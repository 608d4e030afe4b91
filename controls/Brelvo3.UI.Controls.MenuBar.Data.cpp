/*
 * Keeps each menu-bar item's caption in step with its QAction through one signal connection per
 * item. SetAction drops the old connection before making a new one, and ActionChange copies the
 * action's text. Add hands out a single item per action.
 */
#include "Brelvo3.UI.Controls.MenuBar.Data.h"

TBrelvoMenuBarItem::TBrelvoMenuBarItem() = default;

TBrelvoMenuBarItem::~TBrelvoMenuBarItem() {
    // Drops the connection so the lambda, which captures this, cannot run after destruction.
    disconnect(FActionChanged);
}

void TBrelvoMenuBarItem::SetAction(QAction* action) {
    disconnect(FActionChanged);
    FAction = action;
    if (!action)
        return;
    // The connection dies with the action; the guarded pointer then reads null.
    FActionChanged =
        connect(action, &QAction::changed, this, [this, action] { DoActionChange(action); });
    ActionChange(action, false);
}

void TBrelvoMenuBarItem::DoActionChange(QObject* sender) {
    if (sender == FAction)
        ActionChange(sender, false);
}

void TBrelvoMenuBarItem::ActionChange(QObject* sender, bool checkDefaults) {
    const auto* action = qobject_cast<QAction*>(sender);
    if (!action)
        return;
    // Both callers here pass false, so the action's text always replaces the caption.
    if (!checkDefaults || FCaption.empty() || FCaption == objectName().toStdString())
        FCaption = action->text().toStdString();
}

TBrelvoMenuBarItem* TBrelvoMenuBarItems::Add(QAction* action) {
    // Linear search. A null action matches the first item whose action is unset or destroyed.
    for (const auto& item : FItems)
        if (item->GetAction() == action)
            return item.get();
    FItems.push_back(std::make_unique<TBrelvoMenuBarItem>());
    FItems.back()->SetAction(action);
    return FItems.back().get();
}
