#include "Platform.Gui.TextFit.h"

#include "Platform.StrUtils.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace {

// Logical pixels at 96 dpi: a line of about seventy characters, read without moving the head.
constexpr double ToolTipLineWidth = 450;
// What a tooltip leaves free of the screen's width beside it.
constexpr int ScreenMargin = 32;

bool IsBlank(QChar c) {
    return c.isSpace();
}

double ToolTipWidth(const QFontMetrics& metrics) {
    double width = ToolTipLineWidth * metrics.fontDpi() / 96.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = std::min(width, static_cast<double>(std::max(
                                    1, screen->availableGeometry().width() - ScreenMargin)));
    return width;
}

// The lines of one paragraph at `width`: broken at blanks, a run longer than a line anywhere.
void BreakParagraph(const QString& paragraph, const QFont& font, double width, QStringList& lines) {
    if (paragraph.isEmpty()) {
        lines.append(QString());
        return;
    }
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The blank a line breaks at stays at its end: the lines read together give the text.
        lines.append(paragraph.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
}

} // namespace

QString ToolTipText(const std::string& text) {
    QString plain = QString::fromStdString(ShowBidiControls(text));
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Broken here, at a readable width: Qt wraps a rich-text tooltip to a narrow column, and a
    // plain one not at all. Each line of the text is a paragraph whose lines are kept as they
    // are broken (white-space pre).
    const QFont font = QToolTip::font();
    const double width = ToolTipWidth(QFontMetrics(font));
    QString rich;
    QStringList lines;
    for (const QString& paragraph : plain.split(QLatin1Char('\n'))) {
        lines.clear();
        BreakParagraph(paragraph, font, width, lines);
        rich += QStringLiteral("<p style='margin-top:0;margin-bottom:0;white-space:pre'>");
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                rich += QStringLiteral("<br>");
            // Escaped: what comes from outside is never mark-up.
            rich += lines[i].toHtmlEscaped();
        }
        rich += QStringLiteral("</p>");
    }
    return rich;
}

QString ElideLongRuns(const QString& text, const QFontMetrics& metrics, int width) {
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        const QString run = text.mid(start, end - start);
        result += metrics.horizontalAdvance(run) > width
                      ? metrics.elidedText(run, Qt::ElideRight, width)
                      : run;
        while (end < text.size() && IsBlank(text[end]))
            result += text[end++];
        start = end;
    }
    return result;
}
