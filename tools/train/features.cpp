/*
 * Reads a position into the numbers the evaluation uses, through the engine's own piece summary,
 * pattern-slot and term code. These are the table slots for each pattern, the scalar multipliers
 * and the game phase. From features and weights, term_sums rebuilds each term's opening and
 * endgame pair, blend_sums adds the pairs up, and black_score blends, scales, caps and rounds the
 * total. terms_apart compares the trainer's terms against the engine's traced evaluation.
 */
#include "train/features.h"

#include <algorithm>
#include <cstdio>

#include "eval/bit_reversal.h"
#include "eval/evaluate.h"
#include "eval/gather.h"
#include "eval/terms.h"

namespace qb::train {

namespace {

// The engine builds its index tables when it loads weights; the trainer
// needs them before it has any.
void build_tables_once() {
  // The lambda runs only on the first call, because a function-local static is initialised once.
  static const bool built = [] {
    fill_bit_reversal_table();
    build_index_tables();
    return true;
  }();
  (void)built;
}

}  // namespace

Features extract_features(const Position& p) {
  build_tables_once();
  PieceSummary s = make_piece_summary(p);
  Features f{};
  // The pattern block, and with it the slot tables, depends only on whether any king is on the
  // board.
  f.block = uint8_t(p.kings ? KINGS_BLOCK : NO_KINGS_BLOCK);
  PatternSlots slots = pattern_slots_by(GatherPath::PORTABLE, s, f.block);
  for (int k = 0; k < PATTERNS_PER_BLOCK; ++k) {
    f.black_slot[k] = slots.black[k];
    f.white_slot[k] = slots.white[k];
  }
  uint32_t bm = s.black_men_mask, wm = s.white_men_mask;
  f.scalar[LR_BAL] = int16_t(balance_term(bm, wm));
  f.scalar[TEMPO] = int16_t(tempo_term(bm, wm));
  f.scalar[MEN] = int16_t(s.black_men - s.white_men);
  // Without kings, the two king scalars keep the zero that f{} gave them. With 3 Black kings and 1
  // White king, FIRST_KING is 1-1 = 0 and MULTI_KINGS is 2-0 = 2.
  if (p.kings) {
    f.scalar[FIRST_KING] = int16_t(int(s.black_kings > 0) - int(s.white_kings > 0));
    f.scalar[MULTI_KINGS] = int16_t(std::max(s.black_kings - 1, 0) - std::max(s.white_kings - 1, 0));
  }
  f.phase = int16_t(game_phase(bm, wm));
  return f;
}

TermSums term_sums(const Features& f, const EvalWeights& w) {
  TermSums terms{};
  for (int k = 0; k < PATTERNS_PER_BLOCK; ++k) {
    const WeightPair* table = f.block == KINGS_BLOCK ? w.kings.patterns[k] : w.no_kings.patterns[k];
    // Both colours read the same table, and White's entry is subtracted, so each pattern term is
    // Black's value minus White's.
    const WeightPair black = table[f.black_slot[k]], white = table[f.white_slot[k]];
    terms[TERM_PATTERN_1 + k] = BlendSums{black.og - white.og, black.eg - white.eg};
  }
  // The scalar pairs always come from the kings block.
  static constexpr EvalTerm TERM_OF_SCALAR[SCALAR_COUNT] = {TERM_BALANCE, TERM_TEMPO, TERM_MEN,
                                                            TERM_MULTI_KINGS, TERM_FIRST_KING};
  for (int i = 0; i < SCALAR_COUNT; ++i) {
    const WeightPair pair = w.kings.scalars[i];
    // The product is taken in 64 bits, so a weight times a multiplier cannot overflow int.
    terms[TERM_OF_SCALAR[i]] = BlendSums{int64_t(pair.og) * f.scalar[i], int64_t(pair.eg) * f.scalar[i]};
  }
  return terms;
}

BlendSums blend_sums(const Features& f, const EvalWeights& w) {
  BlendSums b;
  for (const BlendSums& term : term_sums(f, w)) {
    b.og += term.og;
    b.eg += term.eg;
  }
  return b;
}

std::string terms_apart(const Position& p) {
  EvalTrace trace;
  evaluate_traced(p, BLACK, trace);
  const TermSums trainer = term_sums(extract_features(p), g_weights);
  std::string text;
  for (int term = 0; term < EVAL_TERM_COUNT; ++term) {
    const TracedTerm& engine = trace.terms[term];
    // Only terms whose values differ are reported, which leaves the text empty when every term
    // agrees.
    if (engine.og == trainer[term].og && engine.eg == trainer[term].eg) continue;
    char line[160];
    std::snprintf(line, sizeof line, "  %s: engine %d/%d, trainer %lld/%lld (opening/endgame)\n",
                  eval_term_name(term), int(engine.og), int(engine.eg), (long long)trainer[term].og,
                  (long long)trainer[term].eg);
    text += line;
  }
  return text;
}

int black_score(const Features& f, const EvalWeights& w) {
  BlendSums b = blend_sums(f, w);
  // Each sum is cut to 32 bits, then weighted by phase. At phase MAX_PHASE only the opening sum
  // counts, and at 0 only the endgame sum.
  int64_t raw = int64_t(int32_t(b.og)) * f.phase + int64_t(int32_t(b.eg)) * (MAX_PHASE - f.phase);
  return round_to_even(soft_cap(scale_blend(raw)));
}

}  // namespace qb::train
