#pragma once
// Export macro of the scene library: it is built with hidden visibility, so
// only what carries VTNDCOMP_API is its programming interface.
#define VTNDCOMP_API __attribute__((visibility("default")))
