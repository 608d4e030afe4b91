#include "Brelvo3.UI.Style.FormHelper.h"

#include "Brelvo3.UI.Frame.Base.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.Colors.h"

#include <QWidget>

namespace {

// The custom-drawn kinds, tested in this order; the first that matches takes its part.
bool AssignControlStyle(QWidget* control, const TBrelvo3Style& style) {
    (void)control;
    (void)style;
    return false;
}

void AssignFormStyle(QWidget& form, const TBrelvo3Style& style) {
    QPalette palette = form.palette();
    palette.setColor(QPalette::Window, ColorToQColor(style.Window.BackgroundColor));
    palette.setColor(QPalette::WindowText, ColorToQColor(style.Window.FontColor));
    form.setPalette(palette);
    form.setAutoFillBackground(true);
    if (&form == ApplicationMainForm())
        SetMainWindowColor(style.Window.BackgroundColor);
}

} // namespace

void AssignNewStyle(QWidget* control, const TBrelvo3Style& style) {
    if (!control)
        return;
    if (AssignControlStyle(control, style))
        return;
    if (control->isWindow())
        AssignFormStyle(*control, style);
    if (auto* frame = qobject_cast<TBrelvo3Frame*>(control))
        frame->ApplyStyle(style);
    // A copy: styling may add or remove children (a document screen renders again).
    const QList<QWidget*> children = control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        AssignNewStyle(child, style);
}
