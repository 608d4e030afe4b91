#pragma once
// The items of the menu bar: one text each, bound to an action of the window.

#include <QAction>
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

// One item. Its caption follows the action's text: taken when the action is set and again
// whenever the action signals a change. Nothing else of the action (enabled, visible, hint,
// icon) is taken over.
class TBrelvoMenuBarItem : public QObject {
    Q_OBJECT

public:
    TBrelvoMenuBarItem();
    ~TBrelvoMenuBarItem() override;

    // Null when none is set or the action has been destroyed.
    QAction* GetAction() const { return FAction; }
    // Links the item to `action` (null unlinks) and takes its caption.
    void SetAction(QAction* action);

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value) { FCaption = value; }

protected:
    // Takes the action's caption unless `checkDefaults` asks to keep a caption of its own (one
    // that is neither empty nor the item's object name).
    virtual void ActionChange(QObject* sender, bool checkDefaults);

private:
    void DoActionChange(QObject* sender);

    QPointer<QAction> FAction;
    QMetaObject::Connection FActionChanged;
    std::string FCaption;
};

// The bar's items, left to right; owns them.
class TBrelvoMenuBarItems {
public:
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    TBrelvoMenuBarItem* GetItem(int32_t index) const { return FItems.at(index).get(); }
    // The item of `action`: the one already in the list, else a new one appended.
    TBrelvoMenuBarItem* Add(QAction* action);

private:
    std::vector<std::unique_ptr<TBrelvoMenuBarItem>> FItems;
};

// The actions a menu bar starts with, one item each.
using TBrelvo3MenuBarActions = std::vector<QAction*>;
