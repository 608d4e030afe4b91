#pragma once
// The items of the button bar: a caption, an icon above it, an action and optional sub-items
// that open as a row above the bar.

#include "Brelvo3.UI.Icons.h"

#include <QAction>
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

class TBrelvoButtonBarItem;

// Items left to right (or the sub-items of one item); owns them.
class TBrelvoButtonBarItems {
public:
    TBrelvoButtonBarItems();
    ~TBrelvoButtonBarItems();
    TBrelvoButtonBarItems(const TBrelvoButtonBarItems&) = delete;
    TBrelvoButtonBarItems& operator=(const TBrelvoButtonBarItems&) = delete;

    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    TBrelvoButtonBarItem* GetItem(int32_t index) const { return FItems.at(index).get(); }
    // Appends a new item and returns it.
    TBrelvoButtonBarItem* Add(const std::string& caption, TBrelvo3Icon icon = siNone,
                              QAction* action = nullptr);

private:
    std::vector<std::unique_ptr<TBrelvoButtonBarItem>> FItems;
};

// One item. The caption is its own; an action only supplies what the item executes.
class TBrelvoButtonBarItem : public QObject {
    Q_OBJECT

public:
    TBrelvoButtonBarItem();
    ~TBrelvoButtonBarItem() override;

    // Null when none is set or the action has been destroyed.
    QAction* GetAction() const { return FAction; }
    void SetAction(QAction* action) { FAction = action; }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value) { FCaption = value; }
    TBrelvo3Icon Icon() const { return FIcon; }
    void SetIcon(TBrelvo3Icon value) { FIcon = value; }
    // Possibly empty; present in every item.
    TBrelvoButtonBarItems& SubItems() { return FSubItems; }
    const TBrelvoButtonBarItems& SubItems() const { return FSubItems; }

private:
    QPointer<QAction> FAction;
    std::string FCaption;
    TBrelvo3Icon FIcon = siNone;
    TBrelvoButtonBarItems FSubItems;
};
