/*
 * Carries single check results between processes as text and renders a whole report for output.
 * EncodeItem and DecodeItem are a pair that must agree on three tab-separated fields; OneLine
 * keeps tabs and line breaks out of the two free texts. WriteSummary, ToJson and ToJUnit each read
 * a finished CheckReport and leave it unchanged. They take their status words from one table
 * indexed by the enum value, so words, enum and counters share one order.
 */
#include "checker/CheckReport.h"

#include <cmath>
#include <cstring>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/TextConversion.h"

namespace {
// Position is the enum value: CheckStatus::Fail is 2 and finds "failed". Reordering one side alone
// would mislabel results, and a new status needs its word here and a larger bound in
// ParseStatusWord and in the counters of WriteSummary.
const char* const kWords[] = {"passed", "warned", "failed", "skipped"};

// Tabs and line breaks would break the line format; a block's text may hold any byte.
std::string OneLine(const std::string& text) {
    std::string out;
    for (unsigned char c : text) out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : static_cast<char>(c);
    return out;
}

std::string XmlText(const std::string& raw) {
    // Whatever bytes a block sent, the file stays valid UTF-8.
    const std::string text = ValidUtf8(raw.data(), raw.size());
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (c < 0x20 && c != '\t' && c != '\n') out += ' ';  // not allowed in XML 1.0
                else out += static_cast<char>(c);
        }
    }
    return out;
}
}  // namespace

const char* StatusWord(CheckStatus status) { return kWords[static_cast<int>(status)]; }

bool ParseStatusWord(const std::string& word, CheckStatus* status) {
    for (int i = 0; i < 4; ++i)
        if (word == kWords[i]) {
            *status = static_cast<CheckStatus>(i);
            return true;
        }
    return false;
}

std::string EncodeItem(const CheckItem& item) {
    // Only these three fields travel; group, seconds and values are not in the line, so the
    // receiver has to fill them in from elsewhere.
    return std::string(StatusWord(item.status)) + '\t' + OneLine(item.name) + '\t' + OneLine(item.reason);
}

bool DecodeItem(const std::string& line, CheckItem* item) {
    const std::size_t a = line.find('\t');
    // Without a first tab, b becomes npos too, so the one test below rejects both a line with no
    // tab and a line with a single one.
    const std::size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos || !ParseStatusWord(line.substr(0, a), &item->status)) return false;
    item->name = line.substr(a + 1, b - a - 1);
    item->reason = line.substr(b + 1);
    return true;
}

bool CheckReport::AnyFailed() const {
    for (const CheckItem& i : items)
        if (i.status == CheckStatus::Fail) return true;
    return false;
}

void WriteSummary(std::FILE* out, const CheckReport& report) {
    std::fprintf(out, "Checking %s\n", report.block.c_str());
    std::string group;
    int counts[4] = {};
    for (const CheckItem& i : report.items) {
        // A heading is printed when the group differs from the item before, so items of one group
        // must stand next to each other or their heading comes again.
        if (i.group != group) {
            group = i.group;
            std::fprintf(out, "\n%s (%.1f s)\n", group.c_str(), i.seconds);
        }
        std::fprintf(out, "  %-8s %s%s%s\n", StatusWord(i.status), i.name.c_str(), i.reason.empty() ? "" : ": ",
                     i.reason.c_str());
        ++counts[static_cast<int>(i.status)];
    }
    if (!report.log.empty()) {
        std::fprintf(out, "\nThe block's log (%zu messages)\n", report.log.size());
        for (const std::string& line : report.log) std::fprintf(out, "  %s\n", line.c_str());
    }
    std::fprintf(out, "\nFuzz seed: %lu (--seed %lu repeats the run)\n", static_cast<unsigned long>(report.seed),
                 static_cast<unsigned long>(report.seed));
    std::fprintf(out, "\n%d warned\n%d passed, %d failed, %d skipped\n", counts[1], counts[0], counts[2], counts[3]);
}

std::string ToJson(const CheckReport& report) {
    using json = nlohmann::ordered_json;
    json checks = json::array();
    for (const CheckItem& i : report.items) {
        // The group's time is rounded to milliseconds: 1.23456 becomes 1235 / 1000 = 1.235.
        json check = {{"group", i.group},
                      {"name", i.name},
                      {"status", StatusWord(i.status)},
                      {"reason", i.reason},
                      {"groupSeconds", std::round(i.seconds * 1000.0) / 1000.0}};
        // The shape --values and a session's instance take: the failure can be rendered again.
        const json values = json::parse(i.values, nullptr, false);
        // Parsing with exceptions off yields a discarded value for bad text, which is not an
        // object, so malformed values are left out and the report is still written.
        if (!i.values.empty() && values.is_object()) check["values"] = {{"values", values}};
        checks.push_back(check);
    }
    const json root = {{"block", report.block}, {"seed", report.seed}, {"failed", report.AnyFailed()},
                       {"checks", checks},      {"log", report.log}};
    // A block's texts may hold any bytes: what is not UTF-8 is replaced, the file stays JSON.
    return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string ToJUnit(const CheckReport& report) {
    std::map<std::string, std::vector<const CheckItem*>> groups;
    std::vector<std::string> order;
    for (const CheckItem& i : report.items) {
        // The lookup has to come before groups[i.group], which creates the key. The map sorts by
        // name, so order is what keeps the suites in the sequence the groups first appeared.
        if (!groups.count(i.group)) order.push_back(i.group);
        groups[i.group].push_back(&i);
    }
    int failures = 0, skipped = 0;
    for (const CheckItem& i : report.items) {
        failures += i.status == CheckStatus::Fail;
        skipped += i.status == CheckStatus::Skip;
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" + XmlText(report.block) +
                      "\" tests=\"" + std::to_string(report.items.size()) + "\" failures=\"" +
                      std::to_string(failures) + "\" skipped=\"" + std::to_string(skipped) + "\">\n";
    for (const std::string& g : order) {
        int f = 0, s = 0;
        for (const CheckItem* i : groups[g]) {
            f += i->status == CheckStatus::Fail;
            s += i->status == CheckStatus::Skip;
        }
        char seconds[32];
        // The time is the group's, repeated on its items, so the first one stands for the suite;
        // adding them up would count it several times.
        std::snprintf(seconds, sizeof seconds, "%.3f", groups[g].front()->seconds);
        xml += "  <testsuite name=\"" + XmlText(g) + "\" tests=\"" + std::to_string(groups[g].size()) +
               "\" failures=\"" + std::to_string(f) + "\" skipped=\"" + std::to_string(s) + "\" time=\"" + seconds +
               "\">\n";
        for (const CheckItem* i : groups[g]) {
            xml += "    <testcase classname=\"" + XmlText(g) + "\" name=\"" + XmlText(i->name) + "\">";
            if (i->status == CheckStatus::Fail) xml += "<failure message=\"" + XmlText(i->reason) + "\"/>";
            if (i->status == CheckStatus::Skip) xml += "<skipped message=\"" + XmlText(i->reason) + "\"/>";
            // A warning is not a failure here: it becomes output text such as "warned: slow", and
            // the suite counts it under tests but under neither failures nor skipped.
            if (i->status == CheckStatus::Warn || i->status == CheckStatus::Pass)
                xml += "<system-out>" + XmlText(std::string(StatusWord(i->status)) + ": " + i->reason) + "</system-out>";
            xml += "</testcase>\n";
        }
        xml += "  </testsuite>\n";
    }
    return xml + "</testsuites>\n";
}
