// Jump geometry on the 32-square board: for each diagonal direction, the
// squares a jump may start from, the square it crosses and where it lands.
// Shared by the move generator and by has_capture(), which is inline
// because the search and the database builder call it for nearly every
// position they meet.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace qb {

enum Dir { UP9, UP7, DOWN7, DOWN9 };

// A jump crosses two rows, so the landing square has the row parity of the
// source; the jumped square's offset depends on that parity.
template <Dir D, bool Even>
constexpr uint32_t jump_sources() {
  if constexpr (D == UP9) return Even ? UP9_EVEN : UP9_ODD;
  else if constexpr (D == UP7) return Even ? UP7_EVEN : UP7_ODD;
  else if constexpr (D == DOWN7) return Even ? DOWN7_EVEN : DOWN7_ODD;
  else return Even ? DOWN9_EVEN : DOWN9_ODD;
}

template <Dir D, bool Even>
constexpr uint32_t jumped_square(uint32_t s) {
  if constexpr (D == UP9) return Even ? s << 5 : s << 4;
  else if constexpr (D == UP7) return Even ? s << 4 : s << 3;
  else if constexpr (D == DOWN7) return Even ? s >> 3 : s >> 4;
  else return Even ? s >> 4 : s >> 5;
}

template <Dir D>
constexpr uint32_t landing_square(uint32_t s) {
  if constexpr (D == UP9) return s << 9;
  else if constexpr (D == UP7) return s << 7;
  else if constexpr (D == DOWN7) return s >> 7;
  else return s >> 9;
}

// The source square of a jump that lands on `l`.
template <Dir D>
constexpr uint32_t source_square(uint32_t l) {
  if constexpr (D == UP9) return l >> 9;
  else if constexpr (D == UP7) return l >> 7;
  else if constexpr (D == DOWN7) return l << 7;
  else return l << 9;
}

// The squares from which a jump in direction D would cross a square of `targets`.
template <Dir D, bool Even>
constexpr uint32_t jumping_over(uint32_t targets) {
  if constexpr (D == UP9) return Even ? targets >> 5 : targets >> 4;
  else if constexpr (D == UP7) return Even ? targets >> 4 : targets >> 3;
  else if constexpr (D == DOWN7) return Even ? targets << 3 : targets << 4;
  else return Even ? targets << 4 : targets << 5;
}

// Landing squares of every jump in direction D from `sources` over `opp`,
// before the landing squares are checked for being empty.
template <Dir D, bool Even>
constexpr uint32_t jump_landings(uint32_t sources, uint32_t opp) {
  return landing_square<D>(sources & jump_sources<D, Even>() & jumping_over<D, Even>(opp));
}

}  // namespace qb
