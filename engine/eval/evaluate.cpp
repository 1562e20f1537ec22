/*
 * Evaluates a position in hundredths of a man for the side to move. One template, evaluate_with,
 * sums weighted terms into opening and endgame totals from Black's view, blends them by game
 * phase, soft-caps and rounds to even, adds optional dither, negates for White and caches the
 * result in the summary. It is instantiated for a gather method and a recorder: NoRecord for play,
 * TraceRecord for the trace. The entry points choose among builds for processor features by
 * g_use_pext and g_eval_popcnt.
 */
#include "eval/evaluate.h"

#include <algorithm>

#include "board/bitops.h"
#include "eval/dither.h"
#include "eval/eval_trace.h"
#include "eval/gather.h"
#include "eval/terms.h"
#include "eval/weights.h"
#include "interface/base/settings.h"

// Code built for processor features chosen at run time.
#if defined(__x86_64__) || defined(__i386__)
#define QB_FOR_FEATURES(features) [[gnu::target(features)]]
#else
// On other processors the attribute expands to nothing and every build is the plain one.
#define QB_FOR_FEATURES(features)
#endif

namespace qb {
namespace {

// The plain evaluation records nothing: every call below compiles to nothing.
struct NoRecord {
  static constexpr bool on = false;
  void scalar(int, WeightPair, int32_t) {}
  void pattern(int, WeightPair, WeightPair, int32_t, int32_t) {}
};

// The trace mode writes each term down as it is added.
struct TraceRecord {
  static constexpr bool on = true;
  EvalTrace& trace;

  void scalar(int term, WeightPair w, int32_t times) {
    TracedTerm& t = trace.terms[term];
    // Stores the products exactly as added to the sums, so og and eg are the term's contribution.
    t = TracedTerm{.added = true, .count = times, .og = w.og * times, .eg = w.eg * times};
  }
  void pattern(int k, WeightPair black, WeightPair white, int32_t black_slot, int32_t white_slot) {
    TracedTerm& t = trace.terms[TERM_PATTERN_1 + k];
    t = TracedTerm{.added = true,
                   .black_slot = black_slot,
                   .white_slot = white_slot,
                   .og = black.og - white.og,
                   .eg = black.eg - white.eg};
  }
};

template <class Record>
struct Blend {
  int32_t og = 0, eg = 0;
  // no_unique_address lets the empty NoRecord take no room in the blend.
  [[no_unique_address]] Record record;

  void add(int term, WeightPair w, int32_t times) {
    og += w.og * times;
    eg += w.eg * times;
    record.scalar(term, w, times);
  }
  // Black's copy of each region counts for Black, White's against.
  template <int Entries>
  void add_patterns(const WeightPair (&tables)[PATTERNS_PER_BLOCK][Entries], const PatternSlots& slots) {
    for (int k = 0; k < PATTERNS_PER_BLOCK; ++k) {
      // Black's and White's slots index the same table k: slots 12 and 5 add entry 12 and subtract
      // entry 5.
      og += tables[k][slots.black[k]].og - tables[k][slots.white[k]].og;
      eg += tables[k][slots.black[k]].eg - tables[k][slots.white[k]].eg;
      record.pattern(k, tables[k][slots.black[k]], tables[k][slots.white[k]], slots.black[k], slots.white[k]);
    }
  }
};

// The first king of a side earns the first-king weight, every further king
// the multi-kings weight.
template <class Record>
void add_kings_terms(Blend<Record>& b, const WeightPair* scalars, const PieceSummary& s) {
  b.add(TERM_FIRST_KING, scalars[FIRST_KING], int(s.black_kings > 0) - int(s.white_kings > 0));
  // Black with 3 kings and White with 1 gives a first-king count of 1 - 1 = 0 and a multi-kings
  // count of 2 - 0 = 2.
  b.add(TERM_MULTI_KINGS, scalars[MULTI_KINGS],
        std::max(s.black_kings - 1, 0) - std::max(s.white_kings - 1, 0));
}

template <class Gather, class Record>
[[gnu::always_inline]] inline int evaluate_with(const Position& p, Side side, PieceSummary& s,
                                                Record record) {
  uint32_t bm = s.black_men_mask, wm = s.white_men_mask;
  Blend<Record> b{.record = record};
  // Until the weights are ready, the built-in scalars stand alone and no pattern is added.
  const WeightPair* scalars = BUILTIN_SCALARS;
  if (g_weights_ready.load(std::memory_order_acquire)) {
    if constexpr (Record::on) record.trace.block = p.kings ? KINGS_BLOCK : NO_KINGS_BLOCK;
    // Scalar weights come from the kings block even in a position with no kings; only the patterns
    // follow whether kings are on the board.
    scalars = g_weights.kings.scalars;
    if (p.kings) b.add_patterns(g_weights.kings.patterns, pattern_slots<Gather, KINGS_BLOCK>(s));
    else b.add_patterns(g_weights.no_kings.patterns, pattern_slots<Gather, NO_KINGS_BLOCK>(s));
  }
  // King terms are added only when some king is on the board; otherwise they stay unadded in the
  // trace.
  if (p.kings) add_kings_terms(b, scalars, s);
  b.add(TERM_BALANCE, scalars[LR_BAL], balance_term(bm, wm));
  b.add(TERM_TEMPO, scalars[TEMPO], tempo_term(bm, wm));
  b.add(TERM_MEN, scalars[MEN], s.black_men - s.white_men);

  int phase = game_phase(bm, wm);
  // The opening sum is weighted by phase and the endgame sum by MAX_PHASE - phase, in 64 bits: at
  // MAX_PHASE only the opening sum counts, at 0 only the endgame sum.
  int64_t raw = int64_t(b.og) * phase + int64_t(b.eg) * (MAX_PHASE - phase);
  int32_t score = round_to_even(soft_cap(scale_blend(raw)));
  int32_t dither = 0;
  if (g_settings.dither.load(std::memory_order_relaxed)) {
    dither = dither_offset(p, g_dither_seed);
    // Dither is added after rounding, so trace.even keeps the score without it.
    score += dither;
  }
  // Everything above is from Black's view; the cached and returned score is for the side to move.
  if (side == WHITE) score = -score;
  s.cached_score = score;
  if constexpr (Record::on) {
    EvalTrace& t = record.trace;
    t.phase = phase;
    t.raw = raw;
    // The trace recomputes each step from raw to keep the intermediate values the plain path never
    // stores.
    t.blended = scale_blend(raw);
    t.capped = soft_cap(t.blended);
    t.even = round_to_even(t.capped);
    t.dither = dither;
    t.score = score;
  }
  return score;
}

// Every processor with BMI2 also counts bits in one instruction.
QB_FOR_FEATURES("bmi2,popcnt")
[[gnu::flatten]] int evaluate_pext(const Position& p, Side side, PieceSummary& s) {
  // evaluate takes this build when g_use_pext is set.
  return evaluate_with<PextGather>(p, side, s, NoRecord{});
}

// Processors without BMI2 may still count bits in one instruction, and the
// count is compiled to a library call unless the code is built for it.
QB_FOR_FEATURES("popcnt")
[[gnu::flatten]] int evaluate_shift_popcnt(const Position& p, Side side, PieceSummary& s) {
  return evaluate_with<ShiftGather>(p, side, s, NoRecord{});
}

[[gnu::flatten]] int evaluate_shift(const Position& p, Side side, PieceSummary& s) {
  return evaluate_with<ShiftGather>(p, side, s, NoRecord{});
}

int evaluate_portable(const Position& p, Side side, PieceSummary& s) {
  return g_eval_popcnt ? evaluate_shift_popcnt(p, side, s) : evaluate_shift(p, side, s);
}

PatternSlots pext_slots(const PieceSummary& s, int block) {
  // Turns the run-time block into a template argument; any block other than KINGS_BLOCK counts as
  // the no-kings block.
  return block == KINGS_BLOCK ? pattern_slots<PextGather, KINGS_BLOCK>(s)
                              : pattern_slots<PextGather, NO_KINGS_BLOCK>(s);
}

PatternSlots portable_slots(const PieceSummary& s, int block) {
  return block == KINGS_BLOCK ? pattern_slots<ShiftGather, KINGS_BLOCK>(s)
                              : pattern_slots<ShiftGather, NO_KINGS_BLOCK>(s);
}

}  // namespace

PieceSummary make_piece_summary(const Position& p) {
  PieceSummary s;
  s.black_men_mask = p.men(BLACK);
  s.black_kings_mask = p.kings_of(BLACK);
  s.white_men_mask = p.men(WHITE);
  s.white_kings_mask = p.kings_of(WHITE);
  s.black_men = pop_count(s.black_men_mask);
  s.black_kings = pop_count(s.black_kings_mask);
  s.white_men = pop_count(s.white_men_mask);
  s.white_kings = pop_count(s.white_kings_mask);
  s.black_total = s.black_men + s.black_kings;
  s.white_total = s.white_men + s.white_kings;
  s.total = s.black_total + s.white_total;
  s.larger_side = std::max(s.black_total, s.white_total);
  s.cached_score = NOT_EVALUATED;
  return s;
}

int evaluate(const Position& p, Side side, PieceSummary& summary) {
  return g_use_pext ? evaluate_pext(p, side, summary) : evaluate_portable(p, side, summary);
}

// Both gather paths give the same slots (the tests check it): the trace
// takes the portable one, which any processor runs.
int evaluate_traced(const Position& p, Side side, EvalTrace& trace) {
  // Resetting leaves added false for every term this position does not add.
  trace = EvalTrace{};
  // A summary of its own, so no caller's cached_score is touched.
  PieceSummary s = make_piece_summary(p);
  return evaluate_with<ShiftGather>(p, side, s, TraceRecord{trace});
}

int evaluate_by(GatherPath path, const Position& p, Side side, PieceSummary& s) {
  // Lets a caller pick the gather path rather than the globals, so both paths can run on one
  // position.
  return path == GatherPath::PEXT ? evaluate_pext(p, side, s) : evaluate_portable(p, side, s);
}

PatternSlots pattern_slots_by(GatherPath path, const PieceSummary& s, int block) {
  return path == GatherPath::PEXT ? pext_slots(s, block) : portable_slots(s, block);
}

}  // namespace qb
