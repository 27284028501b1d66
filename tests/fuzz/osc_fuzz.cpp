// OSC packets and bundles as a UDP datagram brings them, and the addresses in them.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "osc/OscAddress.h"
#include "osc/OscPacket.h"
#include "tests/fuzz/FuzzTouch.h"

namespace {
struct Sink : OscMessageSink {
    const std::uint8_t* begin;
    const std::uint8_t* end;
    void Take(const OscMessage& m) override {
        // Every pointer handed out lies inside the packet, with its NUL.
        Inside(m.address, m.addressLength + 1);
        const OscTarget target = ParseOscAddress(m.address, m.addressLength);
        if (target.id) TouchBytes(target.id, target.idLength);
        for (std::size_t i = 0; i < m.count; ++i) {
            const OscArgument& a = m.arguments[i];
            if (a.tag == 's' || a.tag == 'S') Inside(a.text, a.length + 1);
            if (a.tag == 'b') Inside(a.text, a.length);
        }
    }
    void Inside(const char* p, std::size_t n) {
        const auto* q = reinterpret_cast<const std::uint8_t*>(p);
        if (q < begin || q > end || n > static_cast<std::size_t>(end - q)) std::abort();
        TouchBytes(p, n);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Sink sink;
    sink.begin = data;
    sink.end = data + size;
    const char* reason = nullptr;
    const bool checked = CheckOscPacket(data, size, &reason);
    const bool read = ReadOscPacket(data, size, sink, &reason);
    if (checked != read) std::abort();  // the check and the read must agree
    return 0;
}
