/*
 * Parses the "{progress:...}" mark-up and draws the bar. Parsing splits the braces' content with
 * SplitDelimited and reads numbers with ReadNumber, always yielding a finite value. Drawing fills
 * the track, writes the caption, then clips to the progressed width. Inside that clip it paints a
 * gamma-mixed gradient and writes the caption again in the progressed colour, so the text changes
 * colour where the progress ends.
 */
#include "Brelvo3.UI.Controls.ProgressBar.Graphics.h"

#include "Brelvo3.UI.Controls.Consts.h"
#include "Brelvo3.UI.Controls.ProgressBar.Consts.h"
#include "Brelvo3.UI.Controls.Wheel.Graphics.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.StrUtils.h"

#include <QLinearGradient>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The prefix is compared with SameText.
constexpr std::string_view ProgressPrefix = "{progress:";

// Splits at `delimiter` only (blanks stay inside items); an item starting with a double quote
// runs to its closing quote, a doubled quote standing for one.
std::vector<std::string> SplitDelimited(std::string_view text, char delimiter) {
    std::vector<std::string> items;
    // Empty text gives no items, not one empty item.
    if (text.empty())
        return items;
    size_t i = 0;
    while (true) {
        std::string item;
        // "\"x|y\"|z" gives "x|y" and "z". Any characters between the closing quote and the
        // delimiter are appended to the item.
        if (i < text.size() && text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        }
        while (i < text.size() && text[i] != delimiter)
            item += text[i++];
        items.push_back(std::move(item));
        if (i >= text.size())
            break;
        ++i; // the delimiter; a trailing one leaves an empty last item
        // "a|" gives "a" and an empty item.
        if (i == text.size()) {
            items.emplace_back();
            break;
        }
    }
    return items;
}

// A floating-point number in the program's number format (full stop as decimal separator);
// false for anything else, infinities and NaN included.
bool ReadNumber(const std::string& text, double& value) {
    std::string trimmed = Trim(text);
    std::string_view digits = trimmed;
    // std::from_chars rejects a leading '+', so it is dropped here; "+2.5" reads as 2.5.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty())
        return false;
    double result = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    // The whole trimmed text must be consumed, so "12abc" fails. from_chars parses "inf" and
    // "nan", which the isfinite test rejects.
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(result))
        return false;
    value = result;
    return true;
}

double NumberOr(const std::string& text, double fallback) {
    double value = fallback;
    return ReadNumber(text, value) ? value : fallback;
}

// Colour channel mix in linear light, so the middle of the gradient is not too dark.
QColor MixGammaCorrected(const QColor& a, const QColor& b, double t) {
    auto toLinear = [](double c) { return std::pow(c, 2.2); };
    auto toGamma = [](double c) { return std::pow(std::clamp(c, 0.0, 1.0), 1 / 2.2); };
    auto mix = [&](double x, double y) {
        // Mixing 0 and 1 at t 0.5 gives 0.5 in linear light, about 0.73 after gamma, against a
        // plain 0.5.
        return toGamma(toLinear(x) + (toLinear(y) - toLinear(x)) * t);
    };
    return QColor::fromRgbF(static_cast<float>(mix(a.redF(), b.redF())),
                            static_cast<float>(mix(a.greenF(), b.greenF())),
                            static_cast<float>(mix(a.blueF(), b.blueF())));
}

} // namespace

bool IsBrelvo3ProgressText(const std::string& text, double& value, std::string& caption) {
    value = 0;
    caption.clear();
    // A text that is not mark-up still resets both outputs.
    if (text.size() < ProgressPrefix.size() ||
        !SameText(std::string_view(text).substr(0, ProgressPrefix.size()), ProgressPrefix))
        return false;
    const size_t close = text.find('}', ProgressPrefix.size());
    if (close == std::string::npos)
        return false;
    const std::string inner = text.substr(ProgressPrefix.size(), close - ProgressPrefix.size());

    if (inner == "-") {
        caption.assign(1, '-');
    } else if (inner.find('|') != std::string::npos) {
        const std::vector<std::string> parts = SplitDelimited(inner, '|');
        // Any other part count still returns true, with value 0 and an empty caption.
        if (parts.size() == 2) {
            value = NumberOr(parts[0], 0);
            caption = parts[1];
        }
    } else if (inner.find('/') != std::string::npos) {
        const std::vector<std::string> parts = SplitDelimited(inner, '/');
        if (parts.size() == 2) {
            double denominator = 0;
            // A zero denominator, written "0" or read as zero (e.g. "0.0"), gives value 0 and
            // caption "0".
            if (parts[1] == "0" || (ReadNumber(parts[1], denominator) && denominator == 0)) {
                caption.assign(1, '0');
            } else {
                // "3/4" gives 75 and caption "3 / 4". An unreadable denominator counts as 1 and an
                // unreadable numerator as 0.
                value = 100 * NumberOr(parts[0], 0) / NumberOr(parts[1], 1);
                caption.append(parts[0]).append(" / ").append(parts[1]);
            }
        }
    } else {
        value = NumberOr(inner, 0);
    }
    if (!std::isfinite(value))
        value = 0;
    return true;
}

void DrawBrelvo3ProgressBarRect(double value, QPainter& canvas, const TRect& rect,
                                const std::string& caption) {
    const TBrelvoProgresssBarDesignSettings& settings = Brelvo3Style.ProgressBar;
    // NaN and infinities draw as 0.
    const double v = std::isfinite(value) ? std::clamp(value, 0.0, 100.0) : 0.0;
    const int32_t h = settings.HeightPixels();
    const int32_t w = rect.Width();
    // A width of 200 at 37.5 percent gives 75 progressed pixels.
    const int32_t p = NearestInt(w * v / 100);
    // Centres the bar vertically: a cell 30 high with h 14 puts its top 8 pixels down.
    const int32_t top = rect.Top + (rect.Height() - h) / 2;
    const QRect bar = Bounds(rect.Left, top, w, h).ToQRect();
    // A zero or negative width or height draws nothing.
    if (w <= 0 || h <= 0)
        return;

    QString text = QString::fromStdString(caption);
    // An empty caption shows the percentage with no decimals, e.g. "42%" for 42.3.
    if (caption.empty()) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.0f%s", v, "%");
        text = QString::fromLatin1(buffer);
    }
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;

    canvas.save();
    // Keeps the filled rectangles on whole pixels without soft edges.
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.fillRect(bar, ColorToQColor(settings.Background.BackgroundColor));
    canvas.setPen(ColorToQColor(settings.Background.FontColor));
    canvas.drawText(bar, flags, text);

    // The "-" mark-up shows the track and caption only.
    if (caption != "-" && p > 0) {
        TColor c1 = clBlack;
        TColor c2 = clBlack;
        GetStandardWheelGradientColors(v / 100, c1, c2);
        const QColor start = ColorToQColor(c1);
        const QColor end = ColorToQColor(c2);
        // The gradient spans the whole bar; its colours come from the progress value through
        // GetStandardWheelGradientColors.
        QLinearGradient gradient(bar.left(), 0, bar.left() + w, 0);
        constexpr int Stops = 8;
        // Nine stops approximate the linear-light mix, since Qt interpolates directly between
        // neighbouring stops.
        for (int i = 0; i <= Stops; ++i) {
            const double t = static_cast<double>(i) / Stops;
            gradient.setColorAt(t, MixGammaCorrected(start, end, t));
        }
        // Only the progressed part shows the gradient and the second text colour.
        canvas.setClipRect(Bounds(rect.Left, top, std::min(p, w), h).ToQRect(), Qt::IntersectClip);
        canvas.fillRect(bar, gradient);
        canvas.setPen(ColorToQColor(settings.Progressed.FontColor));
        canvas.drawText(bar, flags, text);
    }
    // Also removes the clip and restores the pen and antialiasing for the caller.
    canvas.restore();
}
