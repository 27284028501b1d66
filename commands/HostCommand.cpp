#include "commands/HostCommand.h"

namespace Commands {
HostCommand Path(CommandKind kind, const std::string& path, bool flag) {
    HostCommand c;
    c.kind = kind;
    c.path = path;
    c.flag = flag;
    return c;
}

HostCommand Instance(CommandKind kind, std::uint64_t instance) {
    HostCommand c;
    c.kind = kind;
    c.instance = instance;
    return c;
}

HostCommand SetValue(std::uint64_t instance, const std::string& id, const std::string& text) {
    HostCommand c = Instance(CommandKind::SetValue, instance);
    c.id = id;
    c.text = text;
    return c;
}

HostCommand SetLayer(std::uint64_t instance, const std::string& layer) {
    HostCommand c = Instance(CommandKind::SetLayer, instance);
    c.text = layer;
    return c;
}

HostCommand Number(CommandKind kind, double value) {
    HostCommand c;
    c.kind = kind;
    c.numbers[0] = value;
    return c;
}

HostCommand Plain(CommandKind kind) {
    HostCommand c;
    c.kind = kind;
    return c;
}

HostCommand ShowWindow(const std::string& name, bool shown) {
    HostCommand c;
    c.kind = CommandKind::ShowWindow;
    c.id = name;
    c.flag = shown;
    return c;
}
}  // namespace Commands
