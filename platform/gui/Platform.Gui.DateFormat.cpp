/*
 * Formats stored date-times with the default QLocale's patterns, after splitting them into parts
 * with DecodeDateTime.
 */
#include "Platform.Gui.DateFormat.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace {

// Qt's long time formats end in the zone ("t", "tt", ...); the stored values carry none.
QString WithoutZone(const QString& format) {
    // Drops every unquoted 't', so "h:mm:ss t" becomes "h:mm:ss". Letters between single quotes
    // stay, and trimming removes the blank left in front of the zone.
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        result += c;
    }
    return result.trimmed();
}

QDate DateOf(const TDateTimeParts& parts) {
    return QDate(parts.Year, parts.Month, parts.Day);
}

} // namespace

std::string FormatLocaleDateTime(TDateTime value) {
    const TDateTimeParts parts = DecodeDateTime(value);
    const QLocale locale;
    QString text = locale.toString(DateOf(parts), locale.dateFormat(QLocale::ShortFormat));
    // Any non-zero part, even a single millisecond, adds the time after the date.
    if (parts.Hour != 0 || parts.Minute != 0 || parts.Second != 0 || parts.MSec != 0)
        text += u' ' + locale.toString(QTime(parts.Hour, parts.Minute, parts.Second, parts.MSec),
                                       WithoutZone(locale.timeFormat(QLocale::LongFormat)));
    return text.toStdString();
}

std::string FormatLocaleLongDate(TDateTime value) {
    const QLocale locale;
    return locale.toString(DateOf(DecodeDateTime(value)), locale.dateFormat(QLocale::LongFormat))
        .toStdString();
}
