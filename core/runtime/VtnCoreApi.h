#pragma once
// Export macro of the core library: the library is built with hidden
// visibility, so only what carries VTNCORE_API is its programming interface.
#if defined(VTNCORE_BUILD)
#define VTNCORE_API __attribute__((visibility("default")))
#else
#define VTNCORE_API __attribute__((visibility("default")))
#endif
