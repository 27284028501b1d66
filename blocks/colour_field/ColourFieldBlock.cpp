extern "C" __declspec(dllexport) int MorvaneCreate(const char*) { return 1; }
