#include "Platform.Gui.Ownership.h"

#include <QEvent>

namespace {

// A child object of the guarded widget: follows its parent and takes it out of a parent that
// is being destroyed (Qt announces the destruction before it frees the children).
class TParentGuard : public QObject {
public:
    explicit TParentGuard(QWidget& widget) : QObject(&widget), FWidget(widget) {
        widget.installEventFilter(this);
        WatchParent();
    }
    ~TParentGuard() override { QObject::disconnect(FConnection); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &FWidget && event->type() == QEvent::ParentChange)
            WatchParent();
        return false;
    }

private:
    void WatchParent() {
        QObject::disconnect(FConnection);
        if (QWidget* parent = FWidget.parentWidget())
            FConnection = connect(parent, &QObject::destroyed, this, [this] {
                FWidget.hide();
                FWidget.setParent(nullptr);
            });
    }

    QWidget& FWidget;
    QMetaObject::Connection FConnection;
};

TParentGuard* FindGuard(QWidget& widget) {
    for (QObject* child : widget.children())
        if (auto* guard = dynamic_cast<TParentGuard*>(child))
            return guard;
    return nullptr;
}

} // namespace

void SurviveParentDestruction(QWidget& widget) {
    if (!FindGuard(widget))
        new TParentGuard(widget);
}

void ReleaseFromParentDestruction(QWidget& widget) {
    delete FindGuard(widget);
}
