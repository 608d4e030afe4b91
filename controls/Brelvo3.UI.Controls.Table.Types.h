#pragma once
// An action for a table's header line that offers a list of texts in a pop-up menu; choosing one
// makes it the action's selection.

#include <QAction>
#include <QPoint>
#include <memory>
#include <string>
#include <vector>

class QMenu;

class TBrelvo3DropDownMenuAction : public QAction {
    Q_OBJECT

public:
    explicit TBrelvo3DropDownMenuAction(QObject* owner = nullptr);
    ~TBrelvo3DropDownMenuAction() override;

    // The texts offered, in menu order; the menu is rebuilt from them on every Execute.
    std::vector<std::string> Items;

    const std::string& Selected() const { return FSelected; }
    // Stores the text when it differs; descendants replace it to react to a choice.
    virtual void SetSelected(const std::string& text);

    // Runs the action's handlers (triggered), rebuilds the menu and pops it up at PopupPosition.
    // Returns true: the action was executed.
    virtual bool Execute();
    void DropDownMenuAddItems();
    // The handler of the menu's items.
    void HandlePopupItem(QAction* sender);

    // Where the menu opens, in global coordinates: the table sets it from its last mouse event
    // (the global cursor position is not reliable on every platform).
    QPoint PopupPosition;
    QMenu* PopupMenu() const { return FPopupMenu.get(); }

private:
    std::string FSelected;
    std::unique_ptr<QMenu> FPopupMenu;
};
