/*
 * Add appends a new item owned by the list and sets its caption, icon and action. Each item is
 * held by a unique_ptr, so the returned pointer stays valid when the vector grows and ends when
 * the list is destroyed.
 */
#include "Brelvo3.UI.Controls.ButtonBar.Data.h"

TBrelvoButtonBarItems::TBrelvoButtonBarItems() = default;
TBrelvoButtonBarItems::~TBrelvoButtonBarItems() = default;

TBrelvoButtonBarItem* TBrelvoButtonBarItems::Add(const std::string& caption, TBrelvo3Icon icon,
                                                 QAction* action) {
    FItems.push_back(std::make_unique<TBrelvoButtonBarItem>());
    TBrelvoButtonBarItem* item = FItems.back().get();
    item->SetCaption(caption);
    item->SetIcon(icon);
    item->SetAction(action);
    return item;
}

TBrelvoButtonBarItem::TBrelvoButtonBarItem() = default;
TBrelvoButtonBarItem::~TBrelvoButtonBarItem() = default;
