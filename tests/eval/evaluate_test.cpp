/*
 * Tests the static evaluation from its arithmetic helpers up to whole positions. Pure helpers
 * (blend scaling, soft cap, rounding to even, phase, tempo and balance) are checked against fixed
 * tables. The Evaluation fixture writes one set of random weights per suite, reloads it before
 * each test, and compares evaluate_by on every gather path the CPU supports against
 * evaltest::reference_evaluate. It also checks mirror symmetry, sign flips with the side to move,
 * dither offsets, the built-in fallback when loading fails, and the trace's term-by-term sum.
 * g_settings.dither and the dither table are globals, so each test that changes them sets them
 * back to zero.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <set>

#include "board/fen.h"
#include "eval/dither.h"
#include "eval/eval_trace.h"
#include "eval/evaluate.h"
#include "eval/gather.h"
#include "eval/terms.h"
#include "eval/weights.h"
#include "interface/base/settings.h"
#include "platform/platform.h"
#include "reference.h"
#include "support/temp_env.h"
#include "weights/weights_writer.h"

namespace {
using namespace qb;

// Keeps only the position from the parse result; every FEN passed here is written to parse.
Position parse(const char* fen) { return parse_fen(fen).value().position; }

// Random weights written and loaded once; each test reloads them, since other
// suites load files of their own.
class Evaluation : public testing::Test {
 protected:
  // A fixed seed gives the same weights on every run. The in-memory copy stays in weights_ so
  // reference_evaluate can score with exactly what was written to dir_.
  static void SetUpTestSuite() {
    weights_ = new EvalWeights;
    std::mt19937 rng(99);
    evaltest::fill_random_weights(*weights_, rng);
    dir_ = qbtest::make_temp_dir("random-weights") + "/";
    ASSERT_TRUE(weights::write_weights_files(dir_, *weights_, nullptr));
  }
  // Frees the shared weights; the temporary directory and its files are left as they are.
  static void TearDownTestSuite() { delete weights_; }
  // Weights are reloaded before every test because other suites and the no-weights tests here load
  // files of their own. Dither starts off, so plain scores are comparable.
  void SetUp() override {
    ASSERT_TRUE(load_weights(dir_.c_str()));
    g_settings.dither = 0;
  }
  // Clearing both the setting and the table keeps a later suite from seeing a dither offset left
  // over from this one.
  void TearDown() override {
    g_settings.dither = 0;
    rebuild_dither_table(0);
  }

  // PORTABLE is always tested. PEXT is added only when the CPU reports BMI2, so on other hardware
  // the comparisons cover one path.
  static std::vector<GatherPath> paths() {
    std::vector<GatherPath> p{GatherPath::PORTABLE};
    if (platform::cpu_info().bmi2) p.push_back(GatherPath::PEXT);
    return p;
  }
  // A fresh summary on each call means no cached_score from an earlier evaluation can be returned
  // by mistake.
  static int eval(const Position& p, Side side, GatherPath path = GatherPath::PORTABLE) {
    PieceSummary s = make_piece_summary(p);
    return evaluate_by(path, p, side, s);
  }

  static inline EvalWeights* weights_;
  static inline std::string dir_;
};

// Each row pins one input. Opposite-sign pairs check that scale_blend is symmetric about zero, and
// 6999 against 7000 marks where the result first reaches 1. soft_cap leaves magnitudes up to 1500
// alone and compresses larger ones (1501 to 1687, 1600 to 1700). round_to_even moves odd values
// one step toward zero (7 to 6, -1 to 0) and keeps even ones.
TEST(ScoreArithmetic, BlendRoundingSoftCapAndEvenScores) {
  struct Blend {
    int64_t raw;
    int32_t s;
  } blends[] = {{7000, 1}, {-7000, -1}, {6999, 0}, {-6999, 0}, {21000, 2}, {-21000, -2}, {0, 0}};
  for (auto b : blends) EXPECT_EQ(scale_blend(b.raw), b.s) << b.raw;
  struct Cap {
    int32_t in, out;
  } caps[] = {{1500, 1500}, {1501, 1687}, {1600, 1700}, {-1601, -1700}, {-1500, -1500}, {20, 20}};
  for (auto c : caps) EXPECT_EQ(soft_cap(c.in), c.out) << c.in;
  struct Even {
    int32_t in, out;
  } evens[] = {{1687, 1686}, {7, 6}, {-7, -6}, {8, 8}, {-1, 0}};
  for (auto e : evens) EXPECT_EQ(round_to_even(e.in), e.out) << e.in;
}

// The start position gives the full phase of 280 and an empty board gives 0. Being symmetric, the
// start position nets zero tempo and balance. In the masks below, square n is bit n-1.
TEST(PositionTerms, PhaseTempoAndBalance) {
  Position start = start_position();
  EXPECT_EQ(game_phase(start.men(BLACK), start.men(WHITE)), 280);
  EXPECT_EQ(game_phase(0, 0), 0);
  EXPECT_EQ(tempo_term(start.men(BLACK), start.men(WHITE)), 0);
  EXPECT_EQ(balance_term(start.men(BLACK), start.men(WHITE)), 0);
  // Black men on 5 (+7) and 4 (-7) lean both ways: |0|. A white man on 29 (+7).
  EXPECT_EQ(balance_term((1u << 4) | (1u << 3), 1u << 28), 7);
  // Black man on 21 (row 5), white man on 16 (row 3, four rows from its start).
  EXPECT_EQ(tempo_term(1u << 20, 1u << 15), 5 - 4);
}

// The start position is symmetric, so any asymmetric term or path-specific slot error shows up as
// a nonzero score.
TEST_F(Evaluation, StartPositionScoresZeroForEitherSide) {
  for (GatherPath path : paths())
    for (Side side : {BLACK, WHITE}) EXPECT_EQ(eval(start_position(), side, path), 0);
}

// Both gather paths and the plain reference agree on random positions with
// random weights, and the result is cached in the summary.
TEST_F(Evaluation, MatchesTheReferenceOnRandomPositions) {
  // Fixed seeds make any failing position reproducible, and position_text prints it.
  std::mt19937 rng(31);
  for (int n = 0; n < 20000; ++n) {
    // Varying the generator's last argument over the run covers both of its kinds of random
    // position.
    Position p = evaltest::random_position(rng, 24, n % 3 != 0);
    Side side = Side(n & 1);
    // The reference is computed once per position and each gather path must match it exactly.
    int expected = evaltest::reference_evaluate(p, side, *weights_, weights_->kings.scalars, true);
    for (GatherPath path : paths()) {
      PieceSummary s = make_piece_summary(p);
      ASSERT_EQ(evaluate_by(path, p, side, s), expected) << position_text(p, side);
      // evaluate_by stores its result in the summary it was given, so a later lookup can reuse it.
      ASSERT_EQ(s.cached_score, expected);
      // Every final score is even, because the evaluation ends in round_to_even.
      ASSERT_EQ(expected % 2, 0);
    }
  }
}

// The mirrored position with the other side to move must score the same, so every term has to
// treat both colours alike.
TEST_F(Evaluation, MirroredPositionScoresTheSame) {
  std::mt19937 rng(77);
  for (int n = 0; n < 5000; ++n) {
    Position p = evaltest::random_position(rng, 24, n % 2 == 0);
    for (Side side : {BLACK, WHITE})
      ASSERT_EQ(eval(p, side), eval(evaltest::mirrored(p), opponent_of(side))) << position_text(p, side);
  }
}

// This position is chosen to score nonzero, so the negation check below cannot pass trivially as 0
// == -0.
TEST_F(Evaluation, SideToMoveNegatesTheScore) {
  Position p = parse("B:W18,22,K30:B5,9,10,11");
  EXPECT_NE(eval(p, BLACK), 0);
  EXPECT_EQ(eval(p, WHITE), -eval(p, BLACK));
}

// With a table of magnitude 3, each position's offset is -3, 0 or 3. It is measured from Black's
// side, so for White the difference is taken the other way. A repeated evaluation must keep the
// same offset. Over 2000 positions all three values must appear. Rebuilding with 0 must make
// dithering change nothing.
TEST_F(Evaluation, DitherAddsOneTableEntryPerPosition) {
  std::mt19937 rng(3);
  rebuild_dither_table(3);
  std::set<int> seen;
  for (int n = 0; n < 2000; ++n) {
    Position p = evaltest::random_position(rng, 24, true);
    Side side = Side(n & 1);
    g_settings.dither = 0;
    int plain = eval(p, side);
    g_settings.dither = 1;
    int dithered = eval(p, side);
    int offset = side == BLACK ? dithered - plain : plain - dithered;
    ASSERT_TRUE(offset == -3 || offset == 0 || offset == 3) << offset;
    ASSERT_EQ(eval(p, side), dithered);  // the same position keeps its offset
    ASSERT_EQ(offset, dither_offset(p, g_dither_seed));
    seen.insert(offset);
  }
  EXPECT_EQ(seen.size(), 3u);
  rebuild_dither_table(0);
  Position p = parse("B:W18,22,K30:B5,9,10,11");
  g_settings.dither = 0;
  int plain = eval(p, BLACK);
  g_settings.dither = 1;
  EXPECT_EQ(eval(p, BLACK), plain);
}

// Entries cycle -n, 0, +n by index mod 3. An oversized request is clamped to MAX_DITHER_OFFSET in
// both the setting and the table, so entry 2 (index mod 3 == 2) holds the positive maximum.
TEST(DitherTable, EntriesFollowTheIndexModThree) {
  rebuild_dither_table(5);
  for (int i = 0; i < DITHER_TABLE_SIZE; ++i)
    EXPECT_EQ(g_dither_table[i], i % 3 == 0 ? -5 : i % 3 == 1 ? 0 : 5) << i;
  EXPECT_EQ(g_settings.dither_offset, 5);
  rebuild_dither_table(1000);
  EXPECT_EQ(g_settings.dither_offset, MAX_DITHER_OFFSET);
  EXPECT_EQ(g_dither_table[2], MAX_DITHER_OFFSET);
  // Resets the global table, because this test is not in the fixture and its TearDown does not
  // run.
  rebuild_dither_table(0);
}

// Without usable weights the engine still scores material sensibly.
TEST_F(Evaluation, WithoutWeightsOnlyTheBuiltInScalarsCount) {
  // A fresh empty directory has no weight files, so load_weights reports failure and the engine
  // falls back to BUILTIN_SCALARS.
  std::string empty = qbtest::make_temp_dir("no-weights") + "/";
  ASSERT_FALSE(load_weights(empty.c_str()));
  std::mt19937 rng(11);
  for (int n = 0; n < 2000; ++n) {
    Position p = evaltest::random_position(rng, 24, n % 2 == 0);
    Side side = Side(n & 1);
    for (GatherPath path : paths())
      ASSERT_EQ(eval(p, side, path),
                evaltest::reference_evaluate(p, side, *weights_, BUILTIN_SCALARS, false));
  }
  EXPECT_EQ(eval(start_position(), BLACK), 0);
  // A man ahead is worth about a man.
  int up = eval(parse("B:W25,26:B5,6,7"), BLACK);
  EXPECT_GT(up, 80);
  EXPECT_LT(up, 130);
}

// The trace is the evaluation's own sum: its terms, blended, capped, rounded
// and dithered as the evaluation does it, give evaluate()'s score, with and
// without weights and dither; each scalar term counts what its position term
// says and each pattern names the slots the gather finds.
TEST_F(Evaluation, TracedTermsSumToTheEvaluation) {
  std::string empty = qbtest::make_temp_dir("no-weights") + "/";
  // A magnitude of 3 keeps dither offsets visible in the half of the iterations that turn dither
  // on.
  rebuild_dither_table(3);
  std::mt19937 rng(23);
  for (int n = 0; n < 4000; ++n) {
    // Halfway through, the weights are unloaded so the second 2000 positions test the built-in
    // scalars. SetUp reloads the weights for the next test.
    if (n == 2000) {
      ASSERT_FALSE(load_weights(empty.c_str()));
    }
    const bool weights = n < 2000;
    Position p = evaltest::random_position(rng, 24, n % 2 == 0);
    Side side = Side(n & 1);
    // Dither is on for every third position.
    g_settings.dither = n % 3 == 0;
    PieceSummary s = make_piece_summary(p);
    const int score = evaluate(p, side, s);

    EvalTrace trace;
    ASSERT_EQ(evaluate_traced(p, side, trace), score) << n;
    // Terms are summed in 64 bits before the phase weighting, just as the blend below expects.
    int64_t og = 0, eg = 0;
    for (const TracedTerm& term : trace.terms) {
      og += term.og;
      eg += term.eg;
    }
    // Rebuilds the score by hand: og weighted by phase plus eg weighted by MAX_PHASE minus phase,
    // then scaled, capped and rounded from Black's side. The dither is added after rounding, and
    // the result is negated when White is to move.
    int32_t black = round_to_even(soft_cap(scale_blend(og * trace.phase + eg * (MAX_PHASE - trace.phase))));
    black += trace.dither;
    ASSERT_EQ(side == BLACK ? black : -black, score) << n;
    ASSERT_EQ(trace.dither, g_settings.dither ? dither_offset(p, g_dither_seed) : 0);

    ASSERT_EQ(trace.phase, game_phase(s.black_men_mask, s.white_men_mask));
    EXPECT_EQ(trace.terms[TERM_MEN].count, s.black_men - s.white_men);
    EXPECT_EQ(trace.terms[TERM_TEMPO].count, tempo_term(s.black_men_mask, s.white_men_mask));
    EXPECT_EQ(trace.terms[TERM_BALANCE].count, balance_term(s.black_men_mask, s.white_men_mask));
    EXPECT_EQ(trace.terms[TERM_FIRST_KING].added, p.kings != 0);
    // Without weights the trace reports block -1. Otherwise the block depends only on whether any
    // kings are on the board.
    EXPECT_EQ(trace.block, !weights ? -1 : p.kings ? KINGS_BLOCK : NO_KINGS_BLOCK);
    if (!weights) continue;
    // The trace's slots are checked against the portable gather for the same block.
    PatternSlots slots = pattern_slots_by(GatherPath::PORTABLE, s, trace.block);
    for (int k = 0; k < PATTERNS_PER_BLOCK; ++k) {
      EXPECT_TRUE(trace.terms[TERM_PATTERN_1 + k].added);
      EXPECT_EQ(trace.terms[TERM_PATTERN_1 + k].black_slot, slots.black[k]);
      EXPECT_EQ(trace.terms[TERM_PATTERN_1 + k].white_slot, slots.white[k]);
    }
  }
}

// The text names every term added and ends with the score for the side to
// move.
TEST_F(Evaluation, TraceTextShowsEachTermAndTheScore) {
  // Both sides have kings, so the kings block is used. Every term name must appear followed by a
  // space.
  Position p = parse("W:W18,22,K30:B5,9,K10,K11");
  EvalTrace trace;
  int score = evaluate_traced(p, WHITE, trace);
  std::string text = eval_trace_text(trace, WHITE);
  for (int term = 0; term < EVAL_TERM_COUNT; ++term)
    EXPECT_NE(text.find(std::string(eval_term_name(term)) + " "), std::string::npos) << eval_term_name(term);
  EXPECT_NE(text.find("Weights block: kings."), std::string::npos) << text;
  // Large enough for the score line with any int.
  char last[64];
  std::snprintf(last, sizeof last, "Score: %+d for White to move", score);
  EXPECT_NE(text.find(last), std::string::npos) << text;
}

// Bits follow square minus one, so black kings on 10 and 11 are bits 9 and 10, and white men on 18
// and 22 are bits 17 and 21. larger_side is the bigger of the two totals, and cached_score stays
// NOT_EVALUATED until an evaluation fills it.
TEST(PieceSummary, CountsAndMasks) {
  Position p = parse("W:W18,22,K30:B5,9,K10,K11");
  PieceSummary s = make_piece_summary(p);
  EXPECT_EQ(s.black_men, 2);
  EXPECT_EQ(s.black_kings, 2);
  EXPECT_EQ(s.white_men, 2);
  EXPECT_EQ(s.white_kings, 1);
  EXPECT_EQ(s.black_total, 4);
  EXPECT_EQ(s.white_total, 3);
  EXPECT_EQ(s.total, 7);
  EXPECT_EQ(s.larger_side, 4);
  EXPECT_EQ(s.black_kings_mask, (1u << 9) | (1u << 10));
  EXPECT_EQ(s.white_men_mask, (1u << 17) | (1u << 21));
  EXPECT_EQ(s.cached_score, NOT_EVALUATED);
}

}  // namespace
