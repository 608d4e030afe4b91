#include "Platform.Gui.TextFit.h"

#include "Platform.StrUtils.h"

#include <QFontMetrics>
#include <QTextDocument>

namespace {

// A tooltip line breaks at blanks; a longer run gets a break chance after this many characters.
constexpr qsizetype RunBreak = 40;
constexpr QChar ZeroWidthSpace(0x200B);

bool IsBlank(QChar c) {
    return c.isSpace();
}

} // namespace

QString ToolTipText(const std::string& text) {
    const QString plain = QString::fromStdString(ShowBidiControls(text));
    QString breakable;
    breakable.reserve(plain.size() + plain.size() / RunBreak);
    qsizetype run = 0;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QChar c = plain[i];
        breakable += c;
        run = IsBlank(c) ? 0 : run + 1;
        // Not inside a surrogate pair.
        if (run >= RunBreak && !c.isHighSurrogate() && i + 1 < plain.size() &&
            !IsBlank(plain[i + 1])) {
            breakable += ZeroWidthSpace;
            run = 0;
        }
    }
    return Qt::convertFromPlainText(breakable, Qt::WhiteSpaceNormal);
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
