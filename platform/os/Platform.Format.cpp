/*
 * Expands a pattern left to right into one result string, copying plain characters and replacing
 * each placeholder with the next argument or with the one its index names. `next` is the argument
 * cursor: an index moves it, and every placeholder advances it. A malformed pattern, a missing
 * argument or a kind mismatch ends in Invalid, which throws EConvertError, so no partial result is
 * ever returned.
 */
#include "Platform.Format.h"

#include "Platform.Exceptions.h"

#include <vector>

namespace {

[[noreturn]] void Invalid(std::string_view pattern, const char* why) {
    throw EConvertError("Format \"" + std::string(pattern) + "\" invalid or incompatible with " +
                        "argument list: " + why);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string Format(std::string_view pattern, std::initializer_list<TFormatArg> args) {
    // Pointers into the initializer list give indexed access to the arguments and stay valid for
    // this call only.
    const std::vector<const TFormatArg*> list = [&] {
        std::vector<const TFormatArg*> result;
        for (const TFormatArg& arg : args)
            result.push_back(&arg);
        return result;
    }();
    std::string result;
    size_t next = 0;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i++];
        if (c != '%') {
            result += c;
            continue;
        }
        if (i >= pattern.size())
            Invalid(pattern, "a lone percent sign at the end");
        if (pattern[i] == '%') {
            result += '%';
            ++i;
            continue;
        }
        auto readNumber = [&](size_t& value) {
            const size_t start = i;
            value = 0;
            while (i < pattern.size() && IsDigit(pattern[i])) {
                value = value * 10 + static_cast<size_t>(pattern[i] - '0');
                // The cap keeps value * 10 far from size_t overflow and bounds the padding that a
                // width or precision can ask for.
                if (value > 100000)
                    Invalid(pattern, "a number too large");
                ++i;
            }
            return i > start;
        };
        size_t number = 0;
        bool hasNumber = readNumber(number);
        // Digits followed by ":" are a zero-based index rather than a width. With ("a", "b", "c"),
        // "%1:s %s" gives "b c", because the next placeholder continues after the indexed one.
        if (hasNumber && i < pattern.size() && pattern[i] == ':') {
            next = number;
            ++i;
            hasNumber = false;
        }
        bool leftAlign = false;
        // Digits without ":" were already the width, so "-" is looked for only before digits.
        // "%-5d" aligns left, while "%5-d" fails as an unknown kind.
        size_t width = number;
        if (!hasNumber) {
            if (i < pattern.size() && pattern[i] == '-') {
                leftAlign = true;
                ++i;
            }
            readNumber(width);
        }
        size_t precision = 0;
        bool hasPrecision = false;
        if (i < pattern.size() && pattern[i] == '.') {
            ++i;
            // A "." without digits leaves hasPrecision false, so "%.s" prints the whole text.
            hasPrecision = readNumber(precision);
        }
        if (i >= pattern.size())
            Invalid(pattern, "a placeholder without a kind");
        const char kind = pattern[i++];
        if (next >= list.size())
            Invalid(pattern, "too few arguments");
        const auto& value = list[next++]->Value();
        std::string text;
        if (kind == 'd' || kind == 'D') {
            const int64_t* n = std::get_if<int64_t>(&value);
            if (!n)
                Invalid(pattern, "%d given a text");
            const bool negative = *n < 0;
            // Unsigned negation keeps INT64_MIN representable. The precision pads the digits
            // before the sign is added, so -7 with "%.3d" gives "-007".
            const uint64_t magnitude =
                negative ? 0 - static_cast<uint64_t>(*n) : static_cast<uint64_t>(*n);
            text = std::to_string(magnitude);
            if (hasPrecision && text.size() < precision)
                text.insert(0, precision - text.size(), '0');
            if (negative)
                text.insert(0, 1, '-');
        } else if (kind == 's' || kind == 'S') {
            const std::string* s = std::get_if<std::string>(&value);
            if (!s)
                Invalid(pattern, "%s given a number");
            // The precision cuts a text: "abc" with "%.2s" gives "ab".
            text = hasPrecision && s->size() > precision ? s->substr(0, precision) : *s;
        } else {
            Invalid(pattern, "an unknown kind");
        }
        // The width counts sign and digits and never cuts a longer text. 42 with "%5d" becomes "
        // 42", and with "%-5d" it becomes "42   ".
        if (text.size() < width) {
            if (leftAlign)
                text.append(width - text.size(), ' ');
            else
                text.insert(0, width - text.size(), ' ');
        }
        result += text;
    }
    return result;
}
