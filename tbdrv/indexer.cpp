#include "indexer.h"

#include <vector>

namespace tb {
namespace {

// The set of `k` rank-space squares whose colex rank is r: the highest
// square is the largest s with C(s, k) <= r, found by binary search.
uint32_t search_set(uint64_t r, int k) {
  uint32_t set = 0;
  int high = 32;
  for (; k > 0; --k) {
    int lo = k - 1;  // C(k-1, k) = 0 <= r always
    while (high - lo > 1) {
      int mid = (lo + high) / 2;
      if (BINOM.c[mid][k] <= r) lo = mid;
      else high = mid;
    }
    r -= BINOM.c[lo][k];
    set |= 1u << lo;
    high = lo;
  }
  return set;
}

// Sets of few squares straight from a table: the search above costs more
// than the rest of position_at together, and the builder unranks every
// position. Colex ranks do not depend on the number of squares, so one
// table per count serves men and kings alike.
constexpr int TABLED_COUNT = 4;
struct SetTables {
  std::vector<uint32_t> sets[TABLED_COUNT + 1];
  SetTables() {
    for (int k = 0; k <= TABLED_COUNT; ++k) {
      sets[k].resize(BINOM.c[32][k]);
      for (uint32_t r = 0; r < sets[k].size(); ++r) sets[k][r] = search_set(r, k);
    }
  }
};
const SetTables SET_TABLES;

uint32_t unrank_set(uint64_t r, int k) {
  return k <= TABLED_COUNT && r < SET_TABLES.sets[k].size() ? SET_TABLES.sets[k][r] : search_set(r, k);
}

// The square of rank r (from 0) among the free squares of each byte value.
struct ByteSelect {
  uint8_t square[256][8];
  constexpr ByteSelect() : square{} {
    for (int byte = 0; byte < 256; ++byte)
      for (int s = 0, r = 0; s < 8; ++s)
        if (byte >> s & 1) square[byte][r++] = uint8_t(s);
  }
};
constexpr ByteSelect BYTE_SELECT{};

// Inverse of squeeze(): each bit r of `set` goes to the rank-r square not in
// `taken`. Counting the free squares of each byte and summing them below
// each byte finds the byte of the wanted square without a loop: a search
// square by square mispredicted its exit at nearly every king, and the
// builder places a set of kings for every position it visits.
uint32_t spread(uint32_t set, uint32_t taken) {
  uint32_t free = ~taken;
  uint32_t counts = free - (free >> 1 & 0x55555555u);
  counts = (counts & 0x33333333u) + (counts >> 2 & 0x33333333u);
  counts = (counts + (counts >> 4)) & 0x0F0F0F0Fu;
  uint32_t through = counts * 0x01010101u;  // byte b: free squares in bytes 0 to b
  uint32_t out = 0;
  for (; set; set &= set - 1) {
    uint32_t r = uint32_t(std::countr_zero(set));
    // A byte's top bit stays set where its count through it exceeds r; the
    // bytes below the wanted square are those where it is cleared.
    uint32_t reaches = ((through | 0x80808080u) - (r + 1) * 0x01010101u) & 0x80808080u;
    int byte = 4 - qb::pop_count(reaches);
    uint32_t before = byte ? (through >> (8 * (byte - 1))) & 0xFF : 0;
    out |= 1u << (8 * byte + BYTE_SELECT.square[(free >> (8 * byte)) & 0xFF][r - before]);
  }
  return out;
}

}  // namespace

Shape shape_of(const Material& m) {
  Shape sh{m, BINOM.c[28][m.bm], BINOM.c[28][m.wm], 0, 0, 0};
  int free_for_kings = 32 - m.bm - m.wm;
  sh.black_kings = BINOM.c[free_for_kings][m.bk];
  sh.white_kings = BINOM.c[free_for_kings - m.bk][m.wk];
  sh.size = sh.black_men * sh.white_men * sh.black_kings * sh.white_kings;
  sh.by_white_men = Divisor(sh.white_men);
  sh.by_black_kings = Divisor(sh.black_kings);
  sh.by_white_kings = Divisor(sh.white_kings);
  return sh;
}

// Splits an index into its parts: by multiplication where the index fits
// 32 bits (every slice up to 7 pieces), else by division.
void split_index(uint32_t index, const Shape& sh, uint64_t rank[4]) {
  uint32_t rest = sh.by_white_kings.quotient(index);
  rank[3] = index - rest * uint32_t(sh.white_kings);
  index = rest;
  rest = sh.by_black_kings.quotient(index);
  rank[2] = index - rest * uint32_t(sh.black_kings);
  index = rest;
  rest = sh.by_white_men.quotient(index);
  rank[1] = index - rest * uint32_t(sh.white_men);
  rank[0] = rest;
}

void split_index(uint64_t index, const Shape& sh, uint64_t rank[4]) {
  rank[3] = index % sh.white_kings;
  index /= sh.white_kings;
  rank[2] = index % sh.black_kings;
  index /= sh.black_kings;
  rank[1] = index % sh.white_men;
  rank[0] = index / sh.white_men;
}

bool position_at(uint64_t index, const Shape& sh, qb::Position& out) {
  return PositionWalker(sh).at(index, out);
}

bool PositionWalker::at(uint64_t index, qb::Position& out) {
  const Shape& sh = *sh_;
  const Material& m = sh.m;
  uint64_t run = sh.size <= UINT32_MAX ? sh.by_white_kings.quotient(uint32_t(index)) : index / sh.white_kings;
  if (run != run_) {
    run_ = run;
    uint64_t rank[4];
    if (sh.size <= UINT32_MAX) split_index(uint32_t(index), sh, rank);
    else split_index(index, sh, rank);
    black_men_ = unrank_set(rank[0], m.bm);
    white_men_ = unrank_set(rank[1], m.wm) << 4;
    hole_ = black_men_ & white_men_;
    if (!hole_) black_kings_ = spread(unrank_set(rank[2], m.bk), black_men_ | white_men_);
  }
  if (hole_) return false;
  uint32_t taken = black_men_ | white_men_ | black_kings_;
  uint32_t wk = spread(unrank_set(index - run * sh.white_kings, m.wk), taken);
  out = qb::Position{{black_men_ | black_kings_, white_men_ | wk}, black_kings_ | wk};
  return true;
}

}  // namespace tb
