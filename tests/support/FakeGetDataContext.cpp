/*
 * Lays out by hand an object shaped like a COM one: its first field points to a method table, so
 * calls through the context pointer land in the functions below.
 */
#include "tests/support/FakeGetDataContext.h"

#include <cstddef>

extern "C" std::size_t DeviceContextMethodCount(void);
extern "C" std::size_t DeviceContextGetDataSlot(void);

namespace {
using Object = FakeGetDataContext::Object;
ULONG STDMETHODCALLTYPE KeepAlive(void*) { return 1; }
HRESULT STDMETHODCALLTYPE AnswerGetData(void* self, ID3D11Asynchronous*, void*, UINT, UINT) {
    // The caller's context pointer is the address of object_, so this cast recovers the answer and
    // the counter.
    auto* object = static_cast<Object*>(self);
    ++object->calls;
    return object->answer;
}
}  // namespace

FakeGetDataContext::FakeGetDataContext(HRESULT answer) {
    void** methods = new void*[DeviceContextMethodCount()]();
    methods[1] = reinterpret_cast<void*>(&KeepAlive);  // AddRef
    methods[2] = reinterpret_cast<void*>(&KeepAlive);  // Release
    methods[DeviceContextGetDataSlot()] = reinterpret_cast<void*>(&AnswerGetData);
    object_.methods = methods;
    object_.answer = answer;
    object_.calls = 0;
}

FakeGetDataContext::~FakeGetDataContext() { delete[] object_.methods; }
