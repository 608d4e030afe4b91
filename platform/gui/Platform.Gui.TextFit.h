#pragma once
// Texts from outside (names, titles, reasons) can be of any length. Where one is cut to fit, the
// user reads it whole in a tooltip; these helpers make both sides.

#include <QString>
#include <string>

class QFontMetrics;

// The text as a tooltip: plain text (never mark-up), bidirectional controls written out, broken
// into lines of at most about 450 logical pixels at 96 dpi (narrower on a narrower screen) in the
// tooltip's font; a run without blanks breaks anywhere. A shorter text keeps its own width.
QString ToolTipText(const std::string& text);

// The text with every run without blanks that is wider than `width` pixels cut with an ellipsis
// at its end; the blanks and line breaks between runs stay.
QString ElideLongRuns(const QString& text, const QFontMetrics& metrics, int width);
