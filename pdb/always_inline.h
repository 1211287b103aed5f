// Inlining whatever the optimiser thinks. The listing's lines are a few
// instructions each only when the window's reader and the rules over it are
// inlined whole; at -O2, as packages are built, g++ would keep some of them
// calls, which costs a fifth of the listing.
#ifndef MORVEX_PDB_ALWAYS_INLINE_H_
#define MORVEX_PDB_ALWAYS_INLINE_H_

#define MORVEX_ALWAYS_INLINE [[gnu::always_inline]] inline

#endif  // MORVEX_PDB_ALWAYS_INLINE_H_
