/*
 * Wraps the block's C-style text getters and judges the value texts they return. Entry points may
 * be missing, so PropertyIds and TextOf give an empty result for a null pointer, and they read
 * text back with a bound since the block may not have ended it.
 */
#include "checker/CheckTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "block/BoundedText.h"
#include "block/ListParsing.h"
#include "properties/PropertyTypeText.h"

std::string Join(const std::vector<std::string>& items, std::size_t most) {
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < most; ++i) out += (i ? ", " : "") + items[i];
    // With 8 items and most at 6, six are listed and ", and 2 more" follows.
    if (items.size() > most) out += ", and " + std::to_string(items.size() - most) + " more";
    return out;
}

std::vector<std::string> PropertyIds(const BlockApiTable& api) {
    std::vector<std::string> ids;
    if (!api.MorvaneGetNumProperties || !api.MorvaneGetPropertyUniqueIdByIndex) return ids;
    // The count comes from the block, so it is capped; a negative one simply runs no loop.
    const int count = std::min(api.MorvaneGetNumProperties(), 4096);
    for (int i = 0; i < count; ++i) {
        char id[kBlockTextBufferSize + 1] = {};
        if (api.MorvaneGetPropertyUniqueIdByIndex(id, i) != 0) ids.push_back(BoundedString(id, kBlockTextBufferSize));
    }
    return ids;
}

std::string TextOf(int (*getter)(char*, const char*), const std::string& id, std::size_t size) {
    if (!getter) return std::string();
    std::vector<char> buffer(size + 1, '\0');
    if (getter(buffer.data(), id.c_str()) == 0) return std::string();
    return BoundedString(buffer.data(), size);
}

bool ParsesAsNumbers(const std::string& text, int want) {
    int count = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = text.find(',', at);
        const std::string piece = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        char* end = nullptr;
        std::strtod(piece.c_str(), &end);
        // An empty piece fails here, so "1,,2" and a trailing comma are rejected, while "1, 2 "
        // passes for a want of 2.
        if (end == piece.c_str()) return false;
        while (*end == ' ') ++end;
        if (*end) return false;
        ++count;
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return count == want;
}

bool SameNumbers(const std::string& a, const std::string& b) {
    if (a == b) return true;
    float x[16], y[16];
    const int n = ParseValueList(a.c_str(), a.size() + 1, x, 16), m = ParseValueList(b.c_str(), b.size() + 1, y, 16);
    // A count of 0 is no match; identical texts were already accepted by the first line.
    if (n != m || n == 0) return false;
    // The allowance is 0.001 up to a magnitude of 1 and grows beyond it: 200 may differ by 0.2.
    for (int i = 0; i < n; ++i)
        if (std::fabs(x[i] - y[i]) > 1e-3f * std::max(1.0f, std::fabs(x[i]))) return false;
    return true;
}

bool IsEditable(const VornalExposedProperty& p) {
    const std::int32_t kind = p.GetValueKind();
    return p.readable == 0 && kind != KindCode(ExposedValueKind::Image);
}
