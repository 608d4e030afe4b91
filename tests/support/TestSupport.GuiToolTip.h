#pragma once
// The tooltip on screen, as the user sees it.

#include <QApplication>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWidget>

// The visible tooltip window, or null.
inline QWidget* ShownToolTipLabel() {
    if (!QToolTip::isVisible())
        return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible())
            return top;
    return nullptr;
}

// The shown tooltip's text read as one: the lines it wraps to are joined again, and each line of
// the text itself ends with "\n" as it does in the text (none after the last).
inline QString ShownToolTipText() {
    if (!QToolTip::isVisible())
        return {};
    QString text = QTextDocumentFragment::fromHtml(QToolTip::text()).toRawText();
    text.remove(QChar::LineSeparator);
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}
