/*
 * Reads and writes the control kit's three styles (standard, warning, critical) as one XML
 * document with the root "brelvo3style" and one child element per style. A Visit template for each
 * settings record lists that record's fields in a fixed order. TSaver and TLoader offer the same
 * member set, so one visit writes the child elements and another reads them back. Lengths are
 * written as the record's pixel counts and turned back on load into absolute, fractional or
 * relative values against the current screen's pixels per inch. At unit initialisation the style
 * file beside the executable is loaded into the global styles, after first being written from them
 * when the "save-style" switch is given.
 */
#include "Brelvo3.UI.Style.FileIO.XML.h"

#include "Brelvo3.Logging.h"
#include "Kalvum.Console.Help.h"
#include "Platform.Files.h"
#include "Platform.Gui.Screen.h"
#include "Platform.Process.h"

#include <QLocale>
#include <QString>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string_view>

namespace {

// One row of the colour table, pairing a colour value with the identifier that appears in the
// file.
struct TColorName {
    TColor Value;
    const char* Name;
};

// The first name of a value is the one written; the later aliases are read only.
constexpr TColorName ColorNames[] = {
    {clBlack, "clBlack"},
    {0x000080, "clMaroon"},
    {clGreen, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {clRed, "clRed"},
    {0x00FF00, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {clWhite, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkspace, "clAppWorkspace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
    {clForm, "clForm"},
    {0xC0C0C0, "clLtGray"},
    {0x808080, "clDkGray"},
};

// Compares ignoring the case of ASCII letters only; every other byte, including UTF-8 sequences,
// must match exactly. Different lengths never match, so "clred" equals "clRed" but "clRed " does
// not.
bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Removes spaces, tabs, carriage returns and line feeds from both ends. The result still points
// into the caller's text, so it must not outlive it. An all-blank input gives an empty view.
std::string_view TrimAscii(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Strips blanks and one leading '+', then requires std::from_chars to consume all of the rest as a
// decimal int32. Empty text, trailing characters or a value outside the int32 range return false
// and leave `value` untouched, which the loader relies on to keep the old field. Example: " +42\n"
// gives 42, while "42px" is rejected.
bool TryParseInt32(std::string_view text, int32_t& value) {
    text = TrimAscii(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const char* end = text.data() + text.size();
    int32_t result = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), end, result);
    if (text.empty() || ec != std::errc() || ptr != end)
        return false;
    value = result;
    return true;
}

// A fraction or length as floating-point text with the current locale's decimal separator.
bool TryParseDouble(std::string_view text, double& value) {
    bool ok = false;
    // Separators follow the default QLocale. On failure `value` keeps what it had.
    const double result = QLocale().toDouble(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), &ok);
    // Infinite or NaN lengths would only poison the pixel arithmetic.
    if (!ok || !std::isfinite(result))
        return false;
    value = result;
    return true;
}

// Selects how TLoader::Length turns the stored number back into the record's value. TSaver ignores
// the kind and writes only the pixel count.
enum TLengthKind {
    lkAbsolute,        // pixels at 96 pixels per inch
    lkWidthFraction,   // of the 880 reference columns
    lkHeightFraction,  // of the 495 reference rows
    lkReferenceScaled, // of a stored reference length (the wheel's diameters)
    lkPixelFraction    // of a computed pixel length (the status button's size)
};

// Writes each value as the child element of the same name, in the order visited.
class TSaver {
public:
    // The element receives one child per visited field, in visiting order.
    explicit TSaver(pugi::xml_node element) : FElement(element) {}

    // Appends <name>text</name> under the record's element. pugixml escapes markup characters in
    // the text when the document is saved.
    void Put(const char* name, const std::string& text) {
        FElement.append_child(name).append_child(pugi::node_pcdata).set_value(text.c_str());
    }
    // The methods take non-const references only so that TSaver and TLoader fit the same Visit
    // templates. TSaver never changes the fields.
    void Text(const char* name, std::string& value) { Put(name, value); }
    void Int(const char* name, int32_t& value) { Put(name, std::to_string(value)); }
    // Enums are written as their ordinal; the count matters only to TLoader.
    template <class TEnum> void Enum(const char* name, TEnum& value, int32_t) {
        Put(name, std::to_string(static_cast<int32_t>(value)));
    }
    // Written as "1" or "0", because TLoader::Bool takes exactly "1" as true.
    void Bool(const char* name, bool& value) { Put(name, value ? "1" : "0"); }
    // Colours in the table are written by name, all others as "$" followed by eight hex digits.
    void Color(const char* name, TColor& value) { Put(name, ColorToString(value)); }
    // Writes the integer that the record's ...Pixels() accessor returned and discards the double,
    // its kind and its reference. TLoader::Length rebuilds the value from that integer.
    void Length(const char* name, double&, int32_t pixels, TLengthKind, double = 0) {
        Put(name, std::to_string(pixels));
    }
    // Calls the SaveToXMLNode overload for the nested record type. That overload appends a child
    // named `name` and visits a copy of the record.
    template <class TRecord> void Nested(const char* name, TRecord& record) {
        SaveToXMLNode(FElement, record, name);
    }

private:
    // pugixml nodes are handles, so every copy of a saver appends to the same element.
    pugi::xml_node FElement;
};

// Reads the child elements that are present; the rest of the record stays.
class TLoader {
public:
    // The scales are fixed when the loader is built: screen pixels per inch over 96, for example
    // 1.25 at 120 ppi. Each nested record gets its own loader through LoadFromXMLNode, which reads
    // the screen again.
    explicit TLoader(pugi::xml_node element)
        : FElement(element), FHorizontalScale(ScreenPixelsPerInchX() / 96.0),
          FVerticalScale(ScreenPixelsPerInchY() / 96.0) {}

    // A missing element keeps the string; a present but empty element empties it.
    void Text(const char* name, std::string& value) {
        if (const pugi::xml_node e = FElement.child(name))
            value = e.text().get();
    }
    // A missing or unreadable number keeps the previous value.
    void Int(const char* name, int32_t& value) {
        if (const pugi::xml_node e = FElement.child(name))
            TryParseInt32(e.text().get(), value);
    }
    // An ordinal outside the enumeration counts as unreadable: renderers index by it.
    template <class TEnum> void Enum(const char* name, TEnum& value, int32_t count) {
        // Starts from the current ordinal so that a failed parse or a range miss stores the
        // unchanged enum back. With count 3, "2" is taken, while "3" or "-1" keep the old value.
        int32_t ordinal = static_cast<int32_t>(value);
        if (const pugi::xml_node e = FElement.child(name))
            if (TryParseInt32(e.text().get(), ordinal) && ordinal >= 0 && ordinal < count)
                value = static_cast<TEnum>(ordinal);
    }
    // Only the exact text "1" gives true; "true", " 1" and any other text give false. Only a
    // missing element keeps the old value.
    void Bool(const char* name, bool& value) {
        if (const pugi::xml_node e = FElement.child(name))
            value = std::string_view(e.text().get()) == "1";
    }
    // StringToColor throws EConvertError on text it cannot read. The throw leaves the loader, and
    // the fields already assigned in this record and in earlier ones keep their new values.
    void Color(const char* name, TColor& value) {
        if (const pugi::xml_node e = FElement.child(name))
            value = StringToColor(e.text().get());
    }
    // The pixel count is unused here; only the number in the file and the reference count.
    void Length(const char* name, double& value, int32_t, TLengthKind kind, double reference = 0) {
        const pugi::xml_node e = FElement.child(name);
        double number = 0;
        // A missing element or an unreadable number leaves the field unchanged.
        if (!e || !TryParseDouble(e.text().get(), number))
            return;
        double result = 0;
        switch (kind) {
        // The file holds screen pixels, so dividing by the horizontal scale gives pixels at 96 per
        // inch: "30" at 144 ppi becomes 30 / 1.5 = 20. Heights of this kind, such as the window's,
        // use the horizontal scale as well.
        case lkAbsolute:
            result = number / FHorizontalScale;
            break;
        // At 96 ppi "88" gives 88 / 880 / 1 = 0.1 of the reference width.
        case lkWidthFraction:
            result = number / 880 / FHorizontalScale;
            break;
        // At 96 ppi "99" gives 99 / 495 = 0.2 of the reference height.
        case lkHeightFraction:
            result = number / 495 / FVerticalScale;
            break;
        // The reference is a field of the same record that was loaded earlier in this visit. With
        // Diameter 100, "20" at 96 ppi gives 0.2.
        case lkReferenceScaled:
            result = number / reference / FVerticalScale;
            break;
        // No screen scale is applied, since the reference is already a pixel count from the same
        // record. With HeightPixels() 40, "10" gives 0.25.
        case lkPixelFraction:
            result = number / reference;
            break;
        }
        // A reference of zero (read earlier from the same file) gives no usable fraction.
        if (std::isfinite(result))
            value = result;
    }
    template <class TRecord> void Nested(const char* name, TRecord& record) {
        if (const pugi::xml_node e = FElement.child(name))
            LoadFromXMLNode(e, record);
    }

private:
    pugi::xml_node FElement;
    // Screen pixels per inch over 96 along each axis, taken once per loader.
    double FHorizontalScale;
    double FVerticalScale;
};

// Only the font size is a converted length; the other font fields are stored as read.
template <class V> void Visit(V& v, TBrelvoFontDesignSettings& r) {
    v.Text("FontName", r.FontName);
    v.Text("FontFilename", r.FontFilename);
    v.Length("FontSize", r.FontSize, r.FontSizePixels(), lkAbsolute);
    v.Int("Tracking", r.Tracking);
    v.Color("FontColor", r.FontColor);
    v.Color("FontFocusedColor", r.FontFocusedColor);
    v.Int("FontFocusedStyle", r.FontFocusedStyle);
    v.Color("FontHoveredColor", r.FontHoveredColor);
    v.Int("FontHoveredStyle", r.FontHoveredStyle);
    v.Color("BackgroundColor", r.BackgroundColor);
}

// Window width and height are absolute lengths, so both are divided by the horizontal scale on
// load.
template <class V> void Visit(V& v, TBrelvo3StyleWindow& r) {
    v.Length("Width", r.Width, r.WidthPixels(), lkAbsolute);
    v.Length("Height", r.Height, r.HeightPixels(), lkAbsolute);
    v.Color("BackgroundColor", r.BackgroundColor);
    v.Color("FontColor", r.FontColor);
    v.Text("FontName", r.FontName);
}

template <class V> void Visit(V& v, TBrelvoCheckboxDesignSettings& r) {
    v.Length("Width", r.Width, r.WidthPixels(), lkWidthFraction);
    v.Length("Height", r.Height, r.HeightPixels(), lkHeightFraction);
    v.Nested("Background", r.Background);
    v.Nested("EnabledState", r.EnabledState);
    v.Nested("DisabledState", r.DisabledState);
}

template <class V> void Visit(V& v, TBrelvoProgresssBarDesignSettings& r) {
    v.Length("Height", r.Height, r.HeightPixels(), lkHeightFraction);
    v.Nested("Background", r.Background);
    v.Nested("Progressed", r.Progressed);
}

// StyleDiameter has to be visited before FontTopLine and FontBottomLine: the loader passes its
// freshly loaded value as their reference. Moving it later would scale both lines against the old
// diameter.
template <class V> void Visit(V& v, TBrelvoWheelFontDesignSettings& r) {
    v.Int("StyleDiameter", r.StyleDiameter);
    v.Text("FontName", r.FontName);
    v.Text("FontFilename", r.FontFilename);
    v.Length("FontSize", r.FontSize, r.FontSizePixels(), lkAbsolute);
    v.Int("Tracking", r.Tracking);
    v.Color("FontColor", r.FontColor);
    v.Color("BackgroundColor", r.BackgroundColor);
    // Ordinals 0 to 2 are accepted; anything else keeps the current mode.
    v.Enum("TextSizeMode", r.TextSizeMode, 3);
    v.Length("FontTopLine", r.FontTopLine, r.FontTopLinePixels(), lkReferenceScaled,
             r.StyleDiameter);
    v.Length("FontBottomLine", r.FontBottomLine, r.FontBottomLinePixels(), lkReferenceScaled,
             r.StyleDiameter);
}

template <class V> void Visit(V& v, TBrelvoWheelDesignTextSettings& r) {
    v.Nested("Upper", r.Upper);
    v.Nested("Lower", r.Lower);
}

// Diameter is loaded before the three widths that use it as reference. A zero diameter makes their
// results infinite or NaN, so those widths keep their values.
template <class V> void Visit(V& v, TBrelvoWheelDesignSettings& r) {
    v.Length("TopOffset", r.TopOffset, r.TopOffsetPixels(), lkHeightFraction);
    v.Length("Diameter", r.Diameter, r.DiameterPixels(), lkAbsolute);
    v.Length("OuterProgressWidth", r.OuterProgressWidth, r.OuterProgressWidthPixels(),
             lkReferenceScaled, r.Diameter);
    v.Length("InnerProgressWidth", r.InnerProgressWidth, r.InnerProgressWidthPixels(),
             lkReferenceScaled, r.Diameter);
    v.Length("ProgressDistance", r.ProgressDistance, r.ProgressDistancePixels(), lkReferenceScaled,
             r.Diameter);
    // OuterShadow accepts ordinals 0 to 3; the other enums of this record accept 0 to 2.
    v.Enum("OuterShadow", r.OuterShadow, 4);
    v.Color("OuterShadowColor", r.OuterShadowColor);
    v.Bool("OuterShadowParallax", r.OuterShadowParallax);
    v.Enum("OuterGradientMode", r.OuterGradientMode, 3);
    v.Enum("InnerGradientMode", r.InnerGradientMode, 3);
    v.Int("ColorChangeMode", r.ColorChangeMode);
    v.Color("OuterIncompleteColor", r.OuterIncompleteColor);
    v.Color("InnerIncompleteColor", r.InnerIncompleteColor);
    v.Color("OuterCompleteColorProtectedStart", r.OuterCompleteColorProtectedStart);
    v.Color("OuterCompleteColorProtectedEnd", r.OuterCompleteColorProtectedEnd);
    v.Color("OuterCompleteColorWarningStart", r.OuterCompleteColorWarningStart);
    v.Color("OuterCompleteColorWarningEnd", r.OuterCompleteColorWarningEnd);
    v.Color("OuterCompleteColorCriticalStart", r.OuterCompleteColorCriticalStart);
    v.Color("OuterCompleteColorCriticalEnd", r.OuterCompleteColorCriticalEnd);
    v.Color("InnerCompleteColorStart", r.InnerCompleteColorStart);
    v.Color("InnerCompleteColorEnd", r.InnerCompleteColorEnd);
    v.Enum("HoverMode", r.HoverMode, 3);
    v.Color("HoverColor", r.HoverColor);
    v.Color("HoverTextColor", r.HoverTextColor);
    v.Enum("FocusMode", r.FocusMode, 3);
    v.Color("FocusColor", r.FocusColor);
    v.Color("FocusTextColor", r.FocusTextColor);
    v.Color("ContinuousColor", r.ContinuousColor);
    v.Bool("ContinuousClockwise", r.ContinuousClockwise);
    v.Int("ContinuousModifier", r.ContinuousModifier);
    v.Int("TickCount", r.TickCount);
    v.Length("TickWidth", r.TickWidth, r.TickWidthPixels(), lkAbsolute);
    v.Int("StatusTickCount", r.StatusTickCount);
    v.Length("StatusTickWidth", r.StatusTickWidth, r.StatusTickWidthPixels(), lkAbsolute);
    v.Nested("StandardText", r.StandardText);
    v.Nested("ProgressText", r.ProgressText);
    v.Nested("LevelText", r.LevelText);
    v.Enum("LineOneAutoSize", r.LineOneAutoSize, 3);
    v.Nested("OneLineTextFont", r.OneLineTextFont);
    v.Bool("AnimateFixedDuration", r.AnimateFixedDuration);
}

// Height and Width are loaded before the pixel-fraction lengths that use them. HeightPixels() and
// WidthPixels() are called as each argument list is built, so they already see the new values.
template <class V> void Visit(V& v, TBrelvoStatusButtonDesignSettings& r) {
    v.Length("TopOffset", r.TopOffset, r.TopOffsetPixels(), lkHeightFraction);
    v.Length("RightOffset", r.RightOffset, r.RightOffsetPixels(), lkWidthFraction);
    v.Length("Width", r.Width, r.WidthPixels(), lkWidthFraction);
    v.Length("Height", r.Height, r.HeightPixels(), lkHeightFraction);
    v.Length("ProgressWidth", r.ProgressWidth, r.ProgressWidthPixels(), lkPixelFraction,
             r.HeightPixels());
    v.Length("WheelWidth", r.WheelWidth, r.WheelWidthPixels(), lkPixelFraction, r.HeightPixels());
    v.Int("StatusTickCount", r.StatusTickCount);
    // Here StatusTickWidth is a plain integer, unlike the wheel's converted length of the same
    // name.
    v.Int("StatusTickWidth", r.StatusTickWidth);
    v.Color("CompleteColorCritical", r.CompleteColorCritical);
    v.Color("CompleteColorWarning", r.CompleteColorWarning);
    v.Color("CompleteColorGood", r.CompleteColorGood);
    v.Color("IncompleteColor", r.IncompleteColor);
    // In this record HoverMode and FocusMode accept ordinals 0 to 4.
    v.Enum("HoverMode", r.HoverMode, 5);
    v.Color("HoverColor", r.HoverColor);
    v.Enum("FocusMode", r.FocusMode, 5);
    v.Color("FocusColor", r.FocusColor);
    v.Nested("Font", r.Font);
    v.Length("TextTopOffset", r.TextTopOffset, r.TextTopOffsetPixels(), lkPixelFraction,
             r.HeightPixels());
    v.Length("TextLeftOffset", r.TextLeftOffset, r.TextLeftOffsetPixels(), lkPixelFraction,
             r.WidthPixels());
    v.Int("InnerSymbolMode", r.InnerSymbolMode);
}

// The hover and focus modes here are plain integers with no range check, unlike the enum fields
// elsewhere.
template <class V> void Visit(V& v, TBrelvoButtonBarDesignSettings& r) {
    v.Length("IconHeight", r.IconHeight, r.IconHeightPixels(), lkHeightFraction);
    v.Bool("IconWidthRelative", r.IconWidthRelative);
    v.Int("IconMaxHorizontalCount", r.IconMaxHorizontalCount);
    v.Bool("SubMenuMultiRow", r.SubMenuMultiRow);
    v.Bool("SubMenuSpreadSingleRowWidth", r.SubMenuSpreadSingleRowWidth);
    v.Length("CollapsedBarHeight", r.CollapsedBarHeight, r.CollapsedBarHeightPixels(),
             lkHeightFraction);
    v.Length("ExpandedBarHeight", r.ExpandedBarHeight, r.ExpandedBarHeightPixels(),
             lkHeightFraction);
    v.Length("IconRowHeight", r.IconRowHeight, r.IconRowHeightPixels(), lkHeightFraction);
    v.Int("AnimationUpdateFrequencyMS", r.AnimationUpdateFrequencyMS);
    v.Length("ShadowHeight", r.ShadowHeight, r.ShadowHeightPixels(), lkHeightFraction);
    v.Color("ShadowColor", r.ShadowColor);
    v.Color("ShadowTransparencyStartColor", r.ShadowTransparencyStartColor);
    v.Length("UpperLineWidth", r.UpperLineWidth, r.UpperLineWidthPixels(), lkHeightFraction);
    v.Color("UpperLineColor", r.UpperLineColor);
    v.Color("HoverColor", r.HoverColor);
    v.Int("HoverHue", r.HoverHue);
    v.Int("HoverMode", r.HoverMode);
    v.Color("FocusColor", r.FocusColor);
    v.Int("FocusHue", r.FocusHue);
    v.Int("FocusMode", r.FocusMode);
    v.Nested("Font", r.Font);
    v.Color("PageViewTextColor", r.PageViewTextColor);
    v.Color("JumperColor", r.JumperColor);
    v.Length("JumperTopOffset", r.JumperTopOffset, r.JumperTopOffsetPixels(), lkHeightFraction);
    v.Length("JumperWidth", r.JumperWidth, r.JumperWidthPixels(), lkWidthFraction);
    v.Length("JumperHeight", r.JumperHeight, r.JumperHeightPixels(), lkHeightFraction);
    v.Int("JumperLineCount", r.JumperLineCount);
    v.Int("FocusDistancePixels", r.FocusDistancePixels);
}

template <class V> void Visit(V& v, TBrelvoMenuBarDesignSettings& r) {
    v.Bool("ReplacesSystemWindowTitleBar", r.ReplacesSystemWindowTitleBar);
    v.Length("LogoTopOffset", r.LogoTopOffset, r.LogoTopOffsetPixels(), lkHeightFraction);
    v.Length("TopOffset", r.TopOffset, r.TopOffsetPixels(), lkHeightFraction);
    v.Length("LeftOffset", r.LeftOffset, r.LeftOffsetPixels(), lkWidthFraction);
    v.Length("Height", r.Height, r.HeightPixels(), lkHeightFraction);
    v.Length("ButtonWidth", r.ButtonWidth, r.ButtonWidthPixels(), lkWidthFraction);
    v.Length("ButtonSpacer", r.ButtonSpacer, r.ButtonSpacerPixels(), lkWidthFraction);
    v.Int("HoverMode", r.HoverMode);
    v.Int("FocusMode", r.FocusMode);
    v.Nested("Font", r.Font);
    v.Color("LineColor", r.LineColor);
    v.Length("SystemButtonWidth", r.SystemButtonWidth, r.SystemButtonWidthPixels(),
             lkWidthFraction);
    v.Length("SystemButtonDistance", r.SystemButtonDistance, r.SystemButtonDistancePixels(),
             lkWidthFraction);
}

template <class V> void Visit(V& v, TBrelvoNewsLabelDesignSettings& r) {
    v.Nested("HeaderFont", r.HeaderFont);
    v.Nested("TextFont", r.TextFont);
    v.Int("FocusMode", r.FocusMode);
    v.Int("HoverMode", r.HoverMode);
}

template <class V> void Visit(V& v, TBrelvoTableHeaderDesignSettings& r) {
    v.Length("Height", r.Height, r.HeightPixels(), lkHeightFraction);
    v.Length("TextBottomOffset", r.TextBottomOffset, r.TextBottomOffsetPixels(), lkHeightFraction);
    v.Length("SmallSizeHeight", r.SmallSizeHeight, r.SmallSizeHeightPixels(), lkHeightFraction);
    v.Nested("NumberFont", r.NumberFont);
    v.Nested("TextFont", r.TextFont);
    v.Nested("ActionFont", r.ActionFont);
    v.Length("IconDistance", r.IconDistance, r.IconDistancePixels(), lkWidthFraction);
    v.Length("ActionDistance", r.ActionDistance, r.ActionDistancePixels(), lkWidthFraction);
}

// The table nests a header record, which in turn nests fonts. Every type reached through Nested
// needs its own SaveToXMLNode and LoadFromXMLNode pair.
template <class V> void Visit(V& v, TBrelvoTableDesignSettings& r) {
    v.Nested("Header", r.Header);
    v.Nested("TableCategoryFont", r.TableCategoryFont);
    v.Nested("TableHeaderFont", r.TableHeaderFont);
    v.Nested("TableDataFont", r.TableDataFont);
    v.Nested("TableDataStatusPositiveFont", r.TableDataStatusPositiveFont);
    v.Nested("TableDataStatusNegativeFont", r.TableDataStatusNegativeFont);
    v.Color("LineColor", r.LineColor);
    v.Color("EntryLineColor", r.EntryLineColor);
    v.Int("ActionFocusMode", r.ActionFocusMode);
    v.Int("CategoryFocusMode", r.CategoryFocusMode);
    v.Int("RowFocusMode", r.RowFocusMode);
    v.Length("LeftOffset", r.LeftOffset, r.LeftOffsetPixels(), lkWidthFraction);
    v.Length("LeftCategoryOffset", r.LeftCategoryOffset, r.LeftCategoryOffsetPixels(),
             lkWidthFraction);
    v.Length("LeftEntryOffset", r.LeftEntryOffset, r.LeftEntryOffsetPixels(), lkWidthFraction);
    v.Length("RightOffset", r.RightOffset, r.RightOffsetPixels(), lkWidthFraction);
    v.Length("RowEntryHeight", r.RowEntryHeight, r.RowEntryHeightPixels(), lkHeightFraction);
    v.Length("CellEntryHorizontalSpace", r.CellEntryHorizontalSpace,
             r.CellEntryHorizontalSpacePixels(), lkWidthFraction);
    v.Length("CategoryClosedHeight", r.CategoryClosedHeight, r.CategoryClosedHeightPixels(),
             lkHeightFraction);
    v.Length("CategoryHeaderHeight", r.CategoryHeaderHeight, r.CategoryHeaderHeightPixels(),
             lkHeightFraction);
    v.Length("CategoryBottomPadding", r.CategoryBottomPadding, r.CategoryBottomPaddingPixels(),
             lkHeightFraction);
}

template <class V> void Visit(V& v, TBrelvoStatisticsOverviewDesignSettings& r) {
    v.Length("Height", r.Height, r.HeightPixels(), lkHeightFraction);
    v.Length("NumberFontLineOffset", r.NumberFontLineOffset, r.NumberFontLineOffsetPixels(),
             lkHeightFraction);
    // TickWidth is stored as a plain integer with no screen scaling.
    v.Int("TickWidth", r.TickWidth);
    v.Length("TextDistance", r.TextDistance, r.TextDistancePixels(), lkWidthFraction);
    v.Length("TextDistanceLineLength", r.TextDistanceLineLength, r.TextDistanceLineLengthPixels(),
             lkWidthFraction);
    v.Nested("CountFont", r.CountFont);
    v.Nested("Font", r.Font);
    v.Nested("FontPercentage", r.FontPercentage);
    v.Nested("FontCaption", r.FontCaption);
}

template <class V> void Visit(V& v, TBrelvoStatisticsHistoryDesignSettings& r) {
    v.Length("Height", r.Height, r.HeightPixels(), lkHeightFraction);
    v.Int("XLineCount", r.XLineCount);
    v.Length("DotRadiusX", r.DotRadiusX, r.DotRadiusXPixels(), lkWidthFraction);
    v.Nested("Font", r.Font);
    v.Int("LineWidth", r.LineWidth);
    v.Color("LineColor", r.LineColor);
    v.Length("TopOffset", r.TopOffset, r.TopOffsetPixels(), lkHeightFraction);
    v.Length("BottomAxleOffset", r.BottomAxleOffset, r.BottomAxleOffsetPixels(), lkHeightFraction);
    v.Length("BottomAxleTextOffset", r.BottomAxleTextOffset, r.BottomAxleTextOffsetPixels(),
             lkHeightFraction);
}

template <class V> void Visit(V& v, TBrelvoDrivePickerDesignSettings& r) {
    v.Length("Height", r.Height, r.HeightPixels(), lkHeightFraction);
    v.Length("TopOffset", r.TopOffset, r.TopOffsetPixels(), lkHeightFraction);
    v.Length("ColumnWidth", r.ColumnWidth, r.ColumnWidthPixels(), lkWidthFraction);
    v.Nested("Font", r.Font);
}

template <class V> void Visit(V& v, TBrelvoOnAccessDialogDesignSettings& r) {
    v.Color("BackgroundColor", r.BackgroundColor);
    v.Color("LineColor", r.LineColor);
    v.Length("Width", r.Width, r.WidthPixels(), lkWidthFraction);
    v.Length("Height", r.Height, r.HeightPixels(), lkHeightFraction);
    v.Length("HeaderHeight", r.HeaderHeight, r.HeaderHeightPixels(), lkHeightFraction);
    v.Length("ButtonBarHeight", r.ButtonBarHeight, r.ButtonBarHeightPixels(), lkHeightFraction);
    v.Length("IconLeftDistance", r.IconLeftDistance, r.IconLeftDistancePixels(), lkWidthFraction);
    v.Length("IconBottomDistance", r.IconBottomDistance, r.IconBottomDistancePixels(),
             lkHeightFraction);
    v.Length("HeaderTextBottomDistance", r.HeaderTextBottomDistance,
             r.HeaderTextBottomDistancePixels(), lkHeightFraction);
    v.Length("CaptionTopDistance", r.CaptionTopDistance, r.CaptionTopDistancePixels(),
             lkHeightFraction);
    v.Length("TextSideDistance", r.TextSideDistance, r.TextSideDistancePixels(), lkWidthFraction);
    v.Nested("HeaderFont", r.HeaderFont);
    v.Nested("CaptionFont", r.CaptionFont);
    v.Nested("TextFont", r.TextFont);
    v.Nested("DetailFont", r.DetailFont);
    v.Nested("ButtonFont", r.ButtonFont);
}

// The thirteen record elements of one style, in the file's order.
template <class V> void VisitStyle(V& v, TBrelvo3Style& s) {
    // Each record is its own child element, so a file without one of them leaves that record as it
    // was.
    v.Nested("Window", s.Window);
    v.Nested("Checkbox", s.Checkbox);
    v.Nested("ProgressBar", s.ProgressBar);
    v.Nested("Wheel", s.Wheel);
    v.Nested("Status", s.Status);
    v.Nested("ButtonBar", s.ButtonBar);
    v.Nested("MenuBar", s.MenuBar);
    v.Nested("NewsLabel", s.NewsLabel);
    v.Nested("Table", s.Table);
    v.Nested("StatisticsOverview", s.StatisticsOverview);
    v.Nested("StatisticsHistory", s.StatisticsHistory);
    v.Nested("DrivePicker", s.DrivePicker);
    v.Nested("OnAccessDialog", s.OnAccessDialog);
}

// Loading ignores a document with any other root element.
constexpr const char* RootName = "brelvo3style";
// Child element names of the styles, in the order of the standard, warning and critical
// parameters.
constexpr const char* StyleNames[] = {"standard", "warning", "critical"};

} // namespace

// Defines, for one record type, the overloads that Nested calls. Saving visits a copy because the
// visitor methods take non-const references. Loading writes into the record in place, so a throw
// partway through leaves the record partly updated.
#define BRELVO_STYLE_XML_NODE_PAIR(Record)                                                         \
    void SaveToXMLNode(pugi::xml_node parent, const Record& record, const char* elementName) {     \
        Record copy = record;                                                                      \
        TSaver saver(parent.append_child(elementName));                                            \
        Visit(saver, copy);                                                                        \
    }                                                                                              \
    void LoadFromXMLNode(pugi::xml_node element, Record& record) {                                 \
        TLoader loader(element);                                                                   \
        Visit(loader, record);                                                                     \
    }
// Each record type reached by VisitStyle or Nested needs a line here; otherwise Nested has no
// overload to call for it.
BRELVO_STYLE_XML_NODE_PAIR(TBrelvo3StyleWindow)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoCheckboxDesignSettings)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoProgresssBarDesignSettings)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoWheelDesignSettings)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoWheelDesignTextSettings)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoWheelFontDesignSettings)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoStatusButtonDesignSettings)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoButtonBarDesignSettings)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoMenuBarDesignSettings)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoNewsLabelDesignSettings)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoTableDesignSettings)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoTableHeaderDesignSettings)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoStatisticsOverviewDesignSettings)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoStatisticsHistoryDesignSettings)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoDrivePickerDesignSettings)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoOnAccessDialogDesignSettings)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoFontDesignSettings)
#undef BRELVO_STYLE_XML_NODE_PAIR

std::string Brelvo3StyleFileName(const std::string& folder) {
    // The folder is joined without a separator, so it must already end in one.
    return folder + "style\\Feldrane.xml";
}

std::string Brelvo3StyleFileName() {
    // Points at the style file under the executable's folder.
    return Brelvo3StyleFileName(ExecutableFolder());
}

// A linear search where the first matching entry wins, so 0xC0C0C0 is written as "clSilver" and
// never as "clLtGray". A value in no entry is printed as its 32 bits in hex: 0x00123456, if
// unlisted, gives "$00123456".
std::string ColorToString(TColor color) {
    for (const TColorName& entry : ColorNames)
        if (entry.Value == color)
            return entry.Name;
    char buffer[16];
    // "$", eight hex digits and the terminator take 10 of the 16 bytes.
    std::snprintf(buffer, sizeof buffer, "$%08X", static_cast<uint32_t>(color));
    return buffer;
}

// Tries the table names first, ignoring case but without trimming, so " clRed" falls through to
// number parsing and fails. Then it accepts blanks, one sign, and "$" or "0x"/"0X" for hex,
// otherwise decimal. Examples: "CLRED" gives clRed, "$FF" gives 255, "12abc" throws EConvertError.
TColor StringToColor(const std::string& text) {
    for (const TColorName& entry : ColorNames)
        if (SameTextAscii(text, entry.Name))
            return entry.Value;
    std::string_view number = TrimAscii(text);
    bool negative = false;
    if (!number.empty() && (number.front() == '-' || number.front() == '+')) {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    int base = 10;
    // The prefix is removed because std::from_chars accepts no radix prefix.
    if (!number.empty() && number.front() == '$') {
        base = 16;
        number.remove_prefix(1);
    } else if (number.size() > 1 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X')) {
        base = 16;
        number.remove_prefix(2);
    }
    // Up to 32 bits; values above the signed range wrap like the colour type does.
    uint64_t value = 0;
    const char* end = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), end, value, base);
    // Empty digits, trailing characters, or more than 32 bits all throw. std::from_chars also
    // rejects a second sign, so "--5" fails.
    if (number.empty() || ec != std::errc() || ptr != end || value > 0xFFFFFFFFull)
        throw EConvertError("\"" + text + "\" is an invalid integer");
    const uint32_t bits = static_cast<uint32_t>(value);
    // The minus is applied in unsigned 32-bit arithmetic, so "-1" yields the bits 0xFFFFFFFF.
    return static_cast<TColor>(negative ? 0u - bits : bits);
}

// Builds the whole document in memory. Each style is copied because VisitStyle takes non-const
// references. The text is UTF-8 and indented by two spaces.
std::string StyleToXMLText(const TBrelvo3Style& standard, const TBrelvo3Style& warning,
                           const TBrelvo3Style& critical) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(RootName);
    const TBrelvo3Style* styles[] = {&standard, &warning, &critical};
    for (size_t i = 0; i < 3; ++i) {
        TBrelvo3Style copy = *styles[i];
        TSaver saver(root.append_child(StyleNames[i]));
        VisitStyle(saver, copy);
    }
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

void SaveStyleToXML(const std::string& fileName, const TBrelvo3Style& standard,
                    const TBrelvo3Style& warning, const TBrelvo3Style& critical) {
    // Any existing file is deleted before the new text is written. Errors from either step reach
    // the caller.
    if (FileExists(fileName))
        DeleteFile(fileName);
    WriteFileAtomic(fileName, StyleToXMLText(standard, warning, critical));
}

void LoadStyleFromXMLText(const std::string& text, TBrelvo3Style& standard, TBrelvo3Style& warning,
                          TBrelvo3Style& critical) {
    pugi::xml_document document;
    // encoding_auto lets pugixml pick the encoding from a byte order mark or the first bytes of
    // the text.
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    // A parse error throws with the byte offset and pugixml's description, before any style is
    // touched.
    if (!parsed)
        throw EXMLReadError(std::string("Malformed XML at offset ") +
                            std::to_string(parsed.offset) + ": " + parsed.description());
    const pugi::xml_node root = document.document_element();
    // A different root returns silently and leaves all three styles unchanged.
    if (std::string_view(root.name()) != RootName)
        return;
    TBrelvo3Style* styles[] = {&standard, &warning, &critical};
    // Styles are loaded one after another, so a throw while reading "warning" leaves "standard"
    // already loaded. A missing style element leaves that style as it was.
    for (size_t i = 0; i < 3; ++i)
        if (const pugi::xml_node element = root.child(StyleNames[i])) {
            TLoader loader(element);
            VisitStyle(loader, *styles[i]);
        }
}

void LoadStyleFromXML(const std::string& fileName, TBrelvo3Style& standard, TBrelvo3Style& warning,
                      TBrelvo3Style& critical) {
    // Context text passed to the logger with any failure below.
    const std::string context = "Unable to log style from XML file \"" + fileName + "\".";
    try {
        // A missing file is no error; the styles keep their current values.
        if (!FileExists(fileName))
            return;
        std::string text, error;
        // Any result other than rrRead becomes an EInOutError, which the handler below logs.
        if (ReadFileContent(fileName, text, &error, 0, MaxStoreFileSize) != TReadResult::rrRead)
            throw EInOutError("Unable to read \"" + fileName + "\": " + error);
        LoadStyleFromXMLText(text, standard, warning, critical);
    } catch (const std::exception& e) {
        Brelvo3Logger()->LogException(e, context);
    } catch (...) {
        Brelvo3Logger()->LogException(Exception("Unknown error"), context);
    }
}

// Runs at unit initialisation. With "save-style" on the command line, the styles in memory are
// written first and then read straight back into the same three globals.
void InitializeBrelvo3UIStyleFileIOXML() {
    try {
        const std::string fileName = Brelvo3StyleFileName();
        if (FindCmdLineSwitch("save-style"))
            SaveStyleToXML(fileName, Brelvo3Style, Brelvo3StyleWarning, Brelvo3StyleCritical);
        LoadStyleFromXML(fileName, Brelvo3Style, Brelvo3StyleWarning, Brelvo3StyleCritical);
    } catch (...) {
        // A failed export is not reported, and the file is not read in that run.
    }
}

// Nothing to release; the styles stay as loaded.
void FinalizeBrelvo3UIStyleFileIOXML() {}
