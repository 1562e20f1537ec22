// The evaluation term by term, recorded by the evaluation's own code in its
// trace mode (evaluate.cpp): what is shown is what is computed, and cannot
// drift from it. The plain evaluate() is the same code with the recording
// compiled out.
#pragma once

#include <cstdint>
#include <string>

#include "board/position.h"
#include "eval/patterns.h"

namespace qb {

// The terms, in the order the evaluation adds them.
enum EvalTerm : int {
  TERM_PATTERN_1,
  TERM_PATTERN_2,
  TERM_PATTERN_3,
  TERM_PATTERN_4,
  TERM_FIRST_KING,
  TERM_MULTI_KINGS,
  TERM_BALANCE,
  TERM_TEMPO,
  TERM_MEN,
  EVAL_TERM_COUNT
};
static_assert(TERM_PATTERN_1 + PATTERNS_PER_BLOCK == TERM_FIRST_KING);

const char* eval_term_name(int term);

// One term's part, from Black's view: a pattern adds Black's table entry
// and takes White's; a scalar term adds its weight pair `count` times.
struct TracedTerm {
  bool added = false;
  int32_t count = 0;       // what a scalar term counts, Black's less White's
  int32_t black_slot = 0;  // a pattern's table entries
  int32_t white_slot = 0;
  int32_t og = 0, eg = 0;  // opening and endgame values, as added
};

struct EvalTrace {
  TracedTerm terms[EVAL_TERM_COUNT];
  int block = -1;       // the weights block whose patterns count; -1: no weights loaded
  int phase = 0;        // 0 (no men) to MAX_PHASE
  int64_t raw = 0;      // the opening sum times the phase plus the endgame sum times the rest
  int32_t blended = 0;  // raw scaled to hundredths of a man
  int32_t capped = 0;   // after the soft cap
  int32_t even = 0;     // rounded to even: Black's score without dither
  int32_t dither = 0;   // the dither added, when it is on
  int32_t score = 0;    // for the side to move: what evaluate() returns
};

// evaluate(), recording every term in `trace`.
int evaluate_traced(const Position& p, Side side, EvalTrace& trace);

// A term's share of the blended score, in hundredths of a man, unrounded.
double term_share(const TracedTerm& term, int phase);

// The trace as a table, one line a term, and the steps from their sum to
// the score.
std::string eval_trace_text(const EvalTrace& trace, Side side);

}  // namespace qb
