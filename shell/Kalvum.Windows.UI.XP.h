#pragma once
// A window base whose one addition is DoAfterShown: run once, after the window was first painted
// or activated while visible.

#include "Platform.Gui.Classes.h"

#include <QWidget>

class TWindowsXPForm : public QWidget {
    Q_OBJECT

public:
    using TClass = TClassDescriptorOf<TWindowsXPForm>;
    static const TClass& Class();

    explicit TWindowsXPForm(QWidget* parent = nullptr);

    bool AfterShownPending() const { return FAfterShownPending; }
    // Runs DoAfterShown when it is still pending and the window is visible (or `force`). An
    // error inside goes to the debug log only.
    void TestDoAfterShown(bool force);

protected:
    virtual void DoAfterShown();

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool FAfterShownPending = true;
};

void InitializeKalvumWindowsUIXP();
void FinalizeKalvumWindowsUIXP();
