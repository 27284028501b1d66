/*
 * Writes each record as one line and flushes it before returning, so nothing reported still waits
 * in this process's buffer when a block crashes. Results from Add start with a status word, the
 * other records with their own tag.
 */
#include "checker/CheckReporter.h"

#include <cstdlib>

void CheckReporter::Add(CheckStatus status, const std::string& name, const std::string& reason) {
    CheckItem item;
    item.status = status;
    item.name = name;
    item.reason = reason;
    std::fprintf(out_, "%s\n", EncodeItem(item).c_str());
    std::fflush(out_);
}

void CheckReporter::Begin(const std::string& name) {
    std::fprintf(out_, "begin\t%s\n", name.c_str());
    std::fflush(out_);
}

void CheckReporter::Detail(const std::string& text, const std::string& values) {
    CheckItem item;
    // The item is only a carrier: values travel in the name field and the status stays Pass,
    // giving "detail", "passed", values, text.
    item.name = values;
    item.reason = text;
    std::fprintf(out_, "detail\t%s\n", EncodeItem(item).c_str());
    std::fflush(out_);
}

void CheckReporter::End(double seconds) {
    std::fprintf(out_, "end\t%.3f\n", seconds);
    std::fflush(out_);
}

void CheckReporter::Log(const std::string& message) {
    ++logged_;
    CheckItem item;
    item.name = "log";
    item.reason = message;
    std::fprintf(out_, "log\t%s\n", EncodeItem(item).c_str());
    std::fflush(out_);
}

void ChildCannotRun(const std::string& why) {
    std::fprintf(stderr, "tavrin-check: %s\n", why.c_str());
    std::fflush(nullptr);
    std::exit(kCheckerCannotRun);
}
