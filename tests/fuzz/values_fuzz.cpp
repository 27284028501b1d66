// The texts Tavrin parses into values: a session's value texts for every kind
// of property, a block's entry and value lists, type texts, and the numbered
// names of image sequences.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "block/ListParsing.h"
#include "properties/PropertyText.h"
#include "properties/ExposedProperty.h"
#include "properties/PropertyTypeText.h"
#include "properties/PropertyValues.h"
#include "sources/ImageSequence.h"
#include "tests/fuzz/FuzzTouch.h"

namespace {
// A float property of each shape a block may expose, an entry list, a number and a text.
void WriteIntoEveryKind(const std::string& text) {
    static const int kCounts[] = {1, 2, 3, 4, 7, 9, 10, 13, 16};
    for (int count : kCounts) {
        VornalExposedPropertyFloat f;
        f.valueCount = count;
        WriteValueText(f, text);
        std::string back;
        SavedValueText(f, &back);
        ShortestValueText(f, &back);
    }
    VornalExposedPropertyInt list;
    list.enums = {"Soft", "Hard", "Loud"};
    WriteValueText(list, text);
    WriteEntryName(list, text.data(), text.size());
    VornalExposedPropertyInt number;
    WriteValueText(number, text);
    VornalExposedPropertyString words;
    WriteValueText(words, text);
    WriteText(words, text.data(), text.size(), LengthRule::Cut);
    TouchText(words.editBuffer, sizeof words.editBuffer);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string text = in.ConsumeRandomLengthString(2048);
    WriteIntoEveryKind(text);
    // A block's buffers: as long as it says, and not always NUL-terminated.
    const std::vector<char> buffer = in.ConsumeBytes<char>(in.ConsumeIntegralInRange<std::size_t>(0, 4096));
    if (!buffer.empty()) {
        for (const std::string& entry : ParseEntryList(buffer.data(), buffer.size())) TouchBytes(entry.data(), entry.size());
        float values[16];
        const int n = ParseValueList(buffer.data(), buffer.size(), values, 16);
        if (n < 0 || n > 16) std::abort();
        ParseDecimalInt(buffer.data(), buffer.size());
    }
    ClassifyTypeText(text.c_str());
    FloatShapeOfTypeText(text.c_str());
    std::string prefix, suffix;
    int digits = 0, number = 0;
    if (SplitNumberedName(text, &prefix, &digits, &number, &suffix)) {
        if (digits < 1 || digits > 9 || number < 0) std::abort();
        SequenceFiles files;
        files.prefix = prefix;
        files.suffix = suffix;
        files.digits = digits;
        TouchBytes(files.PathOf(number).data(), 1);
    }
    SequenceFrameAt(in.ConsumeFloatingPoint<double>(), in.ConsumeFloatingPoint<double>(),
                    in.ConsumeFloatingPoint<double>(), in.ConsumeIntegralInRange<int>(-4, 100000));
    return 0;
}
