/*
 * Gives each proxy slot its own set of plain functions, made at compile time, that look up the
 * slot's BlockProxy when called and forward to its member. BindProxyThunks picks the slot's binder
 * from a constant table, and the binder fills the API table from the export bits. A proxy must
 * stay in its slot for as long as its bound functions are called.
 */
#include "isolation/ProxyThunks.h"

#include <array>
#include <utility>

BlockProxy* g_blockProxies[BlockProxy::kMaxLibraries] = {};

namespace {
// Thunk<L, &BlockProxy::X>::Call has X's signature and calls X on slot L's proxy.
template <int L, typename Member, Member member>
struct Thunk;
template <int L, typename R, typename... Args, R (BlockProxy::*member)(Args...)>
struct Thunk<L, R (BlockProxy::*)(Args...), member> {
    static R Call(Args... args) { return (g_blockProxies[L]->*member)(args...); }
};

template <int L>
void BindSlot(std::uint64_t exported, BlockApiTable* api) {
    // Bits follow the order of TAVRIN_BLOCK_ENTRY_POINTS: an `exported` of 5 binds the first and
    // third entries. Reordering that list changes what a child's bits mean.
    int index = 0;
#define TAVRIN_BIND_THUNK(name)                                                                          \
    api->name = (exported >> index) & 1                                                                  \
                    ? &Thunk<L, decltype(&BlockProxy::name), &BlockProxy::name>::Call                    \
                    : nullptr;                                                                           \
    ++index;
    TAVRIN_BLOCK_ENTRY_POINTS(TAVRIN_BIND_THUNK)
#undef TAVRIN_BIND_THUNK
}

using Binder = void (*)(std::uint64_t, BlockApiTable*);
template <std::size_t... L>
constexpr std::array<Binder, sizeof...(L)> MakeBinders(std::index_sequence<L...>) {
    return {{&BindSlot<static_cast<int>(L)>...}};
}
constexpr std::array<Binder, BlockProxy::kMaxLibraries> kBinders =
    MakeBinders(std::make_index_sequence<BlockProxy::kMaxLibraries>());
}  // namespace

void BindProxyThunks(int slot, std::uint64_t exported, BlockApiTable* api) {
    if (slot >= 0 && slot < BlockProxy::kMaxLibraries) kBinders[static_cast<std::size_t>(slot)](exported, api);
}
