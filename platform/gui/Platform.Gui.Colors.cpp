/*
 * Converts the kit's colour values to plain RGB and to Qt colours, resolving system colours
 * through the running application's palette. It also holds the main window's colour in a
 * file-level variable. ColorToRGB is the one place where system colours are resolved, and
 * ColorToQColor builds on it.
 */
#include "Platform.Gui.Colors.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>

namespace {

TColor GMainWindowColor = clForm;

struct TSystemColorRole {
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// Palette roles of the system colours, by index.
constexpr std::array<TSystemColorRole, 32> SystemColorRoles = {{
    {QPalette::Active, QPalette::Button},          // clScrollBar
    {QPalette::Active, QPalette::Window},          // clBackground
    {QPalette::Active, QPalette::Highlight},       // clActiveCaption
    {QPalette::Inactive, QPalette::Window},        // clInactiveCaption
    {QPalette::Active, QPalette::Window},          // clMenu
    {QPalette::Active, QPalette::Base},            // clWindow
    {QPalette::Active, QPalette::WindowText},      // clWindowFrame
    {QPalette::Active, QPalette::WindowText},      // clMenuText
    {QPalette::Active, QPalette::Text},            // clWindowText
    {QPalette::Active, QPalette::HighlightedText}, // clCaptionText
    {QPalette::Active, QPalette::Window},          // clActiveBorder
    {QPalette::Inactive, QPalette::Window},        // clInactiveBorder
    {QPalette::Active, QPalette::Mid},             // clAppWorkspace
    {QPalette::Active, QPalette::Highlight},       // clHighlight
    {QPalette::Active, QPalette::HighlightedText}, // clHighlightText
    {QPalette::Active, QPalette::Button},          // clBtnFace
    {QPalette::Active, QPalette::Dark},            // clBtnShadow
    {QPalette::Disabled, QPalette::WindowText},    // clGrayText
    {QPalette::Active, QPalette::ButtonText},      // clBtnText
    {QPalette::Inactive, QPalette::WindowText},    // clInactiveCaptionText
    {QPalette::Active, QPalette::Light},           // clBtnHighlight
    {QPalette::Active, QPalette::Shadow},          // cl3DDkShadow
    {QPalette::Active, QPalette::Midlight},        // cl3DLight
    {QPalette::Active, QPalette::ToolTipText},     // clInfoText
    {QPalette::Active, QPalette::ToolTipBase},     // clInfoBk
    {QPalette::Active, QPalette::Window},          // unused index 25
    {QPalette::Active, QPalette::Link},            // clHotLight
    {QPalette::Active, QPalette::Highlight},       // clGradientActiveCaption
    {QPalette::Inactive, QPalette::Window},        // clGradientInactiveCaption
    {QPalette::Active, QPalette::Highlight},       // clMenuHighlight
    {QPalette::Active, QPalette::Window},          // clMenuBar
    {QPalette::Active, QPalette::Window},          // clForm
}};

// When no application exists, or it is only a QCoreApplication, a default-constructed QPalette
// supplies the colours, so no GUI application call is made.
QPalette ApplicationPalette() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette()
                                                                        : QPalette();
}

} // namespace

TColor ColorToRGB(TColor color) {
    const auto value = static_cast<uint32_t>(color);
    // Only a top byte of exactly $80 marks a system colour. clNone ($1FFFFFFF) and clDefault
    // ($20000000) fall through and keep their low three bytes.
    if ((value & 0xFF000000u) == 0x80000000u) {
        const uint32_t index = value & 0xFFu;
        const TSystemColorRole& role =
            SystemColorRoles[index < SystemColorRoles.size() ? index : SystemColorRoles.size() - 1];
        return QColorToColor(ApplicationPalette().color(role.Group, role.Role));
    }
    // Masking drops the top byte, so clDefault ($20000000) gives 0, which is black.
    return static_cast<TColor>(value & 0x00FFFFFFu);
}

QColor ColorToQColor(TColor color) {
    // Checked before ColorToRGB, which would otherwise turn clNone into opaque white.
    if (color == clNone)
        return QColor(0, 0, 0, 0);
    const auto rgb = static_cast<uint32_t>(ColorToRGB(color));
    // Red sits in the lowest byte: clRed, $0000FF, gives QColor(255, 0, 0).
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TColor QColorToColor(const QColor& color) {
    // toRgb converts HSV, CMYK or other specs first. Alpha is dropped, so the result is always
    // opaque.
    const QColor rgb = color.toRgb();
    return RGBToColor(static_cast<uint8_t>(rgb.red()), static_cast<uint8_t>(rgb.green()),
                      static_cast<uint8_t>(rgb.blue()));
}

TColor MainWindowColor() {
    return GMainWindowColor;
}

void SetMainWindowColor(TColor color) {
    GMainWindowColor = color;
}
