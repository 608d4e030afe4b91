#include "Brelvo3.UI.Style.FormHelper.h"

#include "Brelvo3.UI.Controls.ButtonBar.h"
#include "Brelvo3.UI.Controls.MenuBar.h"
#include "Brelvo3.UI.Controls.NewsLabel.h"
#include "Brelvo3.UI.Controls.StatusButton.h"
#include "Brelvo3.UI.Controls.Table.h"
#include "Brelvo3.UI.Controls.Wheel.h"
#include "Brelvo3.UI.Frame.Base.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.Colors.h"

#include <QWidget>

namespace {

// The custom-drawn kinds, tested in this order; the first that matches takes its part.
bool AssignControlStyle(QWidget* control, const TBrelvo3Style& style) {
    if (auto* wheel = qobject_cast<TBrelvo3Wheel*>(control))
        wheel->SetDesignSettings(style.Wheel);
    else if (auto* buttonBar = qobject_cast<TBrelvo3ButtonBar*>(control))
        buttonBar->SetDesignSettings(style.ButtonBar);
    else if (auto* statusButton = qobject_cast<TBrelvo3StatusButton*>(control))
        statusButton->SetDesignSettings(style.Status);
    else if (auto* newsLabel = qobject_cast<TBrelvo3NewsLabel*>(control))
        newsLabel->SetDesignSettings(style.NewsLabel);
    else if (auto* table = qobject_cast<TBrelvo3Table*>(control))
        table->SetDesignSettings(style.Table);
    else if (auto* menuBar = qobject_cast<TBrelvo3MenuBar*>(control))
        menuBar->SetDesignSettings(style.MenuBar);
    else
        return false;
    return true;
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
