/*
 * Walks a widget tree and hands each widget the part of a style that fits it. Custom-drawn
 * controls get their own design settings and end the descent there. Windows get their background
 * and text colours, and screens run their own style step. Every other widget passes the style on
 * to its direct children. When the walked window is the application's main form, the application
 * palette is also rebuilt from the window colours, so separate windows such as dialogs and pop-up
 * menus match it.
 */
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

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace {

// The custom-drawn kinds, tested in this order; the first that matches takes its part.
bool AssignControlStyle(QWidget* control, const TBrelvo3Style& style) {
    // The casts are tried top down, so a control that would match two kinds gets the first. A true
    // result makes AssignNewStyle return at once, so the children of a matched control are never
    // visited.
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

// The window colours for Qt's own widgets: dialogs and pop-up menus are windows of their own and
// take the application's palette, not the main form's.
QPalette WindowPalette(const TBrelvo3StyleWindow& window) {
    // The palette is built from just these two colours plus blends of them, so a dark or a light
    // style both work.
    const QColor background = ColorToQColor(window.BackgroundColor);
    const QColor text = ColorToQColor(window.FontColor);
    // mix(share) moves each channel from the background toward the text by that share: 0 is the
    // background and 1 is the text. For example, background 240 and text 40 at 0.12 give 240 +
    // qRound(-200 * 0.12) = 216.
    const auto mix = [&](double share) {
        const auto channel = [&](int from, int to) { return from + qRound((to - from) * share); };
        return QColor(channel(background.red(), text.red()),
                      channel(background.green(), text.green()),
                      channel(background.blue(), text.blue()));
    };
    // The two-colour constructor takes the button colour first and the window colour second, and
    // derives the remaining roles from them. The loops below then overwrite the text and field
    // roles.
    QPalette palette(mix(0.12), background);
    // Active and Inactive get the same colours, so a window keeps its look when it loses focus;
    // Disabled is set apart below.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                         QPalette::ToolTipText, QPalette::BrightText})
            palette.setColor(group, role, text);
        // Input fields and alternate rows are shaded a little off the background so they stand
        // apart from the window.
        palette.setColor(group, QPalette::Base, mix(0.05));
        palette.setColor(group, QPalette::AlternateBase, mix(0.1));
        palette.setColor(group, QPalette::ToolTipBase, background);
        palette.setColor(group, QPalette::PlaceholderText, mix(0.5));
    }
    // Disabled text sits half way between background and text, which dims it without hiding it.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, mix(0.5));
    palette.setColor(QPalette::Disabled, QPalette::Base, background);
    return palette;
}

void AssignFormStyle(QWidget& form, const TBrelvo3Style& style) {
    // Starting from the form's current palette keeps every role that is not set here; only Window
    // and WindowText change.
    QPalette palette = form.palette();
    palette.setColor(QPalette::Window, ColorToQColor(style.Window.BackgroundColor));
    palette.setColor(QPalette::WindowText, ColorToQColor(style.Window.FontColor));
    form.setPalette(palette);
    // Without this a plain QWidget does not paint its Window colour, and the form would show
    // whatever lies beneath it.
    form.setAutoFillBackground(true);
    // Only the main form changes application-wide state; any other window just gets its own
    // palette.
    if (&form == ApplicationMainForm()) {
        SetMainWindowColor(style.Window.BackgroundColor);
        QApplication::setPalette(WindowPalette(style.Window));
    }
}

} // namespace

void AssignNewStyle(QWidget* control, const TBrelvo3Style& style) {
    if (!control)
        return;
    if (AssignControlStyle(control, style))
        return;
    // A window that is also a screen takes both steps, the form colours first and then ApplyStyle.
    if (control->isWindow())
        AssignFormStyle(*control, style);
    if (auto* frame = qobject_cast<TBrelvo3Frame*>(control))
        frame->ApplyStyle(style);
    // A copy: styling may add or remove children (a document screen renders again).
    const QList<QWidget*> children = control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The recursion goes as deep as the widget tree, one call per widget.
    for (QWidget* child : children)
        AssignNewStyle(child, style);
}
