/* Where GetData sits in a device context's table of methods, read from the
   C declaration of that table so it can never be miscounted by hand. */
#include <stddef.h>

#include <d3d11.h>

size_t DeviceContextMethodCount(void) { return sizeof(ID3D11DeviceContextVtbl) / sizeof(void*); }
size_t DeviceContextGetDataSlot(void) { return offsetof(ID3D11DeviceContextVtbl, GetData) / sizeof(void*); }
