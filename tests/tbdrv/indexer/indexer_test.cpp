// The builder's numbering of positions: every index of a slice unranks to a
// position of that slice which ranks back to the same index, whether it is
// reached in order (as the builder sweeps a slice) or by jumps (as it
// expands predecessors).
#include "indexer.h"

#include <gtest/gtest.h>

#include "board/bitops.h"
#include "material.h"

namespace tb {
namespace {

// Slices whose kings reach every square of the board (no men) or spread
// over the squares several men leave free.
const Material SLICES[] = {{0, 2, 0, 3}, {2, 0, 1, 2}, {1, 1, 1, 1}, {0, 1, 3, 0}, {1, 3, 0, 1}};

void expect_of_slice(const qb::Position& p, const Material& m, uint64_t index) {
  ASSERT_EQ(p.black() & p.white(), 0u) << index;
  ASSERT_EQ(p.kings & ~(p.black() | p.white()), 0u) << index;
  ASSERT_TRUE(material_of(p) == m) << index;
  ASSERT_EQ(index_of(p, shape_of(m)), index);
}

TEST(Indexer, EveryIndexRanksBackInOrderAndByJumps) {
  qb::init_popcount(true);
  for (const Material& m : SLICES) {
    SCOPED_TRACE(slice_name(m));
    Shape sh = shape_of(m);
    PositionWalker in_order(sh), by_jumps(sh);
    uint64_t valid = 0;
    for (uint64_t i = 0; i < sh.size; ++i) {
      qb::Position p;
      if (!in_order.at(i, p)) continue;
      ++valid;
      expect_of_slice(p, m, i);
      if (HasFatalFailure()) return;
    }
    EXPECT_GT(valid, sh.size / 2);
    // A stride prime to the size visits every index once, each far from the last.
    const uint64_t stride = 1000003;
    ASSERT_NE(sh.size % stride, 0u);
    for (uint64_t k = 0, i = 0; k < sh.size; ++k, i = (i + stride) % sh.size) {
      qb::Position jumped, fresh;
      bool found = by_jumps.at(i, jumped);
      ASSERT_EQ(found, position_at(i, sh, fresh)) << i;
      if (found) {
        ASSERT_TRUE(jumped == fresh) << i;
      }
    }
  }
}

}  // namespace
}  // namespace tb
