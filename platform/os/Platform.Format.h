#pragma once
// Formatting of translatable texts with "%d" and "%s" placeholders, positional ones such as
// "%1:s" included. A translation can reorder or drop arguments; one that asks for an argument that
// is missing or of the other kind raises EConvertError, so a screen can show a fallback text.
//
// A placeholder is "%" [index ":"] ["-"] [width] ["." precision] kind, with kind d (an integer)
// or s (a text); "%%" is a percent sign. Without an index a placeholder takes the argument after
// the previous one.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

class TFormatArg {
public:
    TFormatArg(int value) : FValue(static_cast<int64_t>(value)) {}
    TFormatArg(long value) : FValue(static_cast<int64_t>(value)) {}
    TFormatArg(long long value) : FValue(static_cast<int64_t>(value)) {}
    TFormatArg(unsigned value) : FValue(static_cast<int64_t>(value)) {}
    TFormatArg(unsigned long value) : FValue(static_cast<int64_t>(value)) {}
    TFormatArg(const char* value) : FValue(std::string(value)) {}
    TFormatArg(std::string value) : FValue(std::move(value)) {}
    TFormatArg(std::string_view value) : FValue(std::string(value)) {}

    const std::variant<int64_t, std::string>& Value() const { return FValue; }

private:
    std::variant<int64_t, std::string> FValue;
};

std::string Format(std::string_view pattern, std::initializer_list<TFormatArg> args);
