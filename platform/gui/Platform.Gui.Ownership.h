#pragma once
// Ownership apart from placement. Qt frees a widget with its parent; the design frees a control
// with its owner and shows it in its parent, which may change (the status-button panel moves
// between frames). TOwnedWidget frees its widget itself and keeps it alive when its parent goes
// first: the widget is taken out of a parent that is being destroyed (hidden, without parent)
// and can be placed again. Widgets not held by an owner keep Qt's rule.
//
//   TOwnedWidget<TStatusPanel> FPanel{new TStatusPanel};
//   FPanel->setParent(frame);  FPanel->show();   // placement only

#include <QPointer>
#include <QWidget>
#include <utility>

// Makes `widget` leave any parent that is destroyed before it, now and after every change of
// parent. Undone by ReleaseFromParentDestruction or the widget's own end.
void SurviveParentDestruction(QWidget& widget);
void ReleaseFromParentDestruction(QWidget& widget);

template <class T> class TOwnedWidget {
public:
    TOwnedWidget() = default;
    explicit TOwnedWidget(T* widget) { reset(widget); }
    ~TOwnedWidget() { reset(); }
    TOwnedWidget(const TOwnedWidget&) = delete;
    TOwnedWidget& operator=(const TOwnedWidget&) = delete;
    TOwnedWidget(TOwnedWidget&& other) noexcept : FWidget(std::exchange(other.FWidget, nullptr)) {}
    TOwnedWidget& operator=(TOwnedWidget&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    T* get() const { return FWidget.data(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return !FWidget.isNull(); }

    // Frees the held widget (if it still exists) and takes `widget`.
    void reset(T* widget = nullptr) {
        T* old = FWidget.data();
        FWidget = widget;
        if (widget)
            SurviveParentDestruction(*widget);
        if (old && old != widget)
            delete old;
    }
    // Gives the widget back to Qt's rule: its parent (if any) frees it from now on.
    T* release() {
        T* widget = FWidget.data();
        FWidget = nullptr;
        if (widget)
            ReleaseFromParentDestruction(*widget);
        return widget;
    }

private:
    QPointer<T> FWidget;
};
