/*
 * Implements the drop-down action: Execute triggers it, rebuilds the owned pop-up menu from Items
 * and opens it at PopupPosition. Each item carries its caption as data, and choosing it passes
 * that caption to SetSelected.
 */
#include "Brelvo3.UI.Controls.Table.Types.h"

#include <QMenu>

TBrelvo3DropDownMenuAction::TBrelvo3DropDownMenuAction(QObject* owner)
    : QAction(owner), FPopupMenu(std::make_unique<QMenu>()) {}

TBrelvo3DropDownMenuAction::~TBrelvo3DropDownMenuAction() = default;

void TBrelvo3DropDownMenuAction::SetSelected(const std::string& text) {
    if (text != FSelected)
        FSelected = text;
}

bool TBrelvo3DropDownMenuAction::Execute() {
    trigger();
    // Rebuilt after trigger, so handlers of triggered can still change Items before the menu shows
    // them.
    DropDownMenuAddItems();
    FPopupMenu->popup(PopupPosition);
    return true;
}

void TBrelvo3DropDownMenuAction::DropDownMenuAddItems() {
    FPopupMenu->clear(); // frees the items the menu created
    for (const std::string& text : Items) {
        const QString caption = QString::fromStdString(text);
        // An ampersand is shown as such, not taken as a mnemonic mark.
        QAction* item = FPopupMenu->addAction(QString(caption).replace('&', "&&"));
        // The data keeps the caption without doubled ampersands, so the selection is the text
        // itself.
        item->setData(caption);
        connect(item, &QAction::triggered, this, [this, item] { HandlePopupItem(item); });
    }
}

void TBrelvo3DropDownMenuAction::HandlePopupItem(QAction* sender) {
    if (sender)
        SetSelected(sender->data().toString().toStdString());
}
