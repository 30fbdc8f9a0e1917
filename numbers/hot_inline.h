#pragma once

// Inlined where a record's numbers are read and written; the page, built for
// size, leaves the choice to its compiler.
#if defined(__EMSCRIPTEN__)
#define NAROZE_HOT_INLINE inline
#else
#define NAROZE_HOT_INLINE [[gnu::always_inline]] inline
#endif
