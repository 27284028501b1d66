/*
 * Measures how deep JSON text nests with a flat scan, before any parsing, and turns parsed values
 * into session text. JsonValueText checks that numbers are finite before ShortestNumberText writes
 * them; on failure `text` may already have changed.
 */
#include "commands/JsonArguments.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

int JsonNestingDepth(const std::string& text) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the character after a backslash, so an escaped quote does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = ++depth > deepest ? depth : deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

std::string ShortestNumberText(double value) {
    char text[40] = "0";
    // Seventeen significant digits bring back every finite double; 0.1 stops at one digit, 0.125
    // at three.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

bool JsonValueText(const nlohmann::json& value, const char* name, std::string* text, std::string* why) {
    const std::string quoted = std::string("\"") + name + "\"";
    if (value.is_string()) {
        *text = value.get<std::string>();
        if (text->find('\0') != std::string::npos) {
            *why = quoted + " holds a NUL character (\\u0000), which a block's text cannot";
            return false;
        }
        return true;
    }
    if (value.is_number()) {
        const double v = value.get<double>();
        if (!std::isfinite(v)) {
            *why = quoted + " must be a finite number";
            return false;
        }
        *text = ShortestNumberText(v);
        return true;
    }
    if (value.is_array() && !value.empty() && value.size() <= 16) {
        // Must start empty, since the emptiness test below decides where a separator goes: [1,
        // 0.5] becomes "1, 0.5".
        text->clear();
        for (const nlohmann::json& item : value) {
            // The type is tested first because get<double>() throws on a text or an object.
            if (!item.is_number() || !std::isfinite(item.get<double>())) {
                *why = quoted + " as an array holds only finite numbers";
                return false;
            }
            if (!text->empty()) *text += ", ";
            *text += ShortestNumberText(item.get<double>());
        }
        return true;
    }
    *why = quoted + " must be a text, a number or an array of 1 to 16 numbers";
    return false;
}
