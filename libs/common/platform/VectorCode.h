#pragma once
// Whether the hand-vectorised paths are compiled. A build with QUENTA_PORTABLE_ONLY compiles the
// portable fallback of each of them instead, so that the fallbacks are built and tested on a
// machine whose processor has the vector units too.
#if defined(__SSE2__) && !defined(QUENTA_PORTABLE_ONLY)
#define QUENTA_VECTOR_SSE2 1
#else
#define QUENTA_VECTOR_SSE2 0
#endif

#if defined(QUENTA_PORTABLE_ONLY)
#define QUENTA_HAND_RASTERISER 0
#else
#define QUENTA_HAND_RASTERISER 1
#endif
