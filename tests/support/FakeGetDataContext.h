// A stand-in device context that answers GetData with one fixed result, for
// what a real device cannot be made to do on demand (be removed, never
// answer). Any other method is absent: only code that waits on queries may
// be handed it.
#pragma once

#include <d3d11.h>

class FakeGetDataContext {
public:
    explicit FakeGetDataContext(HRESULT answer);
    ~FakeGetDataContext();
    FakeGetDataContext(const FakeGetDataContext&) = delete;
    FakeGetDataContext& operator=(const FakeGetDataContext&) = delete;

    ID3D11DeviceContext* context() { return reinterpret_cast<ID3D11DeviceContext*>(&object_); }
    int getDataCalls() const { return object_.calls; }

    struct Object {
        void** methods;  // where a COM object keeps its method table
        HRESULT answer;
        int calls;
    };

private:
    Object object_;
};
