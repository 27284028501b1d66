/*
 * Checks at compile time that the kinds and the variant of argument structs stay in step, and
 * finds the instance a command names from its struct's shape. HostCommand::kind() casts the
 * variant's index, so lists out of order would give a command the wrong kind.
 */
#include "commands/HostCommand.h"

#include <type_traits>

// A kind's number is its arguments' place in the variant.
#define TAVRIN_SAME_PLACE(name)                                                                                      \
    static_assert(std::is_same<std::variant_alternative_t<static_cast<std::size_t>(CommandKind::name), CommandArguments>, \
                               Cmd::name>::value,                                                                   \
                  "the arguments of " #name " stand where its kind does");
TAVRIN_COMMAND_KINDS(TAVRIN_SAME_PLACE)
#undef TAVRIN_SAME_PLACE
#define TAVRIN_ONE(name) +1
static_assert(std::variant_size<CommandArguments>::value == 0 TAVRIN_COMMAND_KINDS(TAVRIN_ONE),
              "every kind has its arguments");
#undef TAVRIN_ONE

namespace {
template <typename T, typename = void>
struct NamesInstance : std::false_type {};
// Chosen only when T has a member `instance`; otherwise substitution fails quietly and the false
// case stands.
template <typename T>
struct NamesInstance<T, std::void_t<decltype(std::declval<const T&>().instance)>> : std::true_type {};
}  // namespace

const InstanceRef* InstanceOf(const HostCommand& command) {
    return std::visit(
        [](const auto& arguments) -> const InstanceRef* {
            using Arguments = std::decay_t<decltype(arguments)>;
            // The pointer leads into `command`, so it must not outlive those arguments.
            if constexpr (NamesInstance<Arguments>::value) return &arguments.instance;
            else return nullptr;
        },
        command.arguments);
}
