// The engine's status lines as a player reads them.
#include <gtest/gtest.h>

#include "status_words.h"

namespace host {
namespace {

// Each case pairs a raw status line with the words shown: only the first of the depth numbers is
// kept, followed by any pv moves, and the count in an endgame database line is halved and rounded
// up and given as the winner's, so 7 reads as 4 and "white loses in 12" as "Black wins in 6".
TEST(StatusWords, EngineShorthandBecomesWords) {
  struct Case {
    const char* status;
    const char* words;
  };
  const Case cases[] = {
      {"value=12,  depth 9/7.5/14,  0.3s,  1234 kN/s,  pv 11-15 23-19", "depth 9: 11-15 23-19"},
      {"value<-12,  depth 3/2.5/4,  0.0s,  900 kN/s,  ", "depth 3"},
      {"22-17(8/8)*  22-18(8/6)*  23-19(-4/9)  \n", "book move"},
      {"Wait for db init; wld db, 6 pieces, 16384 mb cache, 128 mb hashtable ...",
       "loading the endgame databases…"},
      {"4-8 (black wins in 7)*,  3-7 (9)", "endgame databases: Black wins in 4"},
      {"27-31 (white loses in 12)*", "endgame databases: Black wins in 6"},
      {"value=-3900,  27-24 (conv. in 5)*,  27-23 (5)*", "endgame databases: White wins"},
      {"depth 4; 11-15* (0.500), 9-13 (0.310), ", "endgame databases: a draw"},
      {"Thinking...", "thinking…"},
      {"No moves", "no legal move"},
      {"Cannot find endgame database files.", "no endgame databases found; playing without them"},
      {"a line of a kind not known\nsecond line", "a line of a kind not known"},
  };
  // A line of no known kind keeps only its first line, as the last case shows.
  for (const Case& c : cases) EXPECT_EQ(status_words(c.status), c.words) << c.status;
}

}  // namespace
}  // namespace host
