/*
 * Formats an EvalTrace as a text table: one row for each term the evaluation added, with what it
 * counted, its opening and endgame values and its blended share, followed by the steps from the
 * blended sum to the score for the side to move.
 */
#include "eval/eval_trace.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "eval/terms.h"

namespace qb {

const char* eval_term_name(int term) {
  static const char* const NAMES[EVAL_TERM_COUNT] = {
      "pattern 1",  "pattern 2", "pattern 3", "pattern 4", "first king",
      "more kings", "balance",   "tempo",     "men",
  };
  // Indices outside the term range are named "?".
  return term >= 0 && term < EVAL_TERM_COUNT ? NAMES[term] : "?";
}

double term_share(const TracedTerm& term, int phase) {
  // The same phase blend evaluate applies to its sums, divided by BLEND_SCALE but neither capped
  // nor rounded, so the shares need not add up to the score.
  return (double(term.og) * phase + double(term.eg) * (MAX_PHASE - phase)) / BLEND_SCALE;
}

namespace {

[[gnu::format(printf, 1, 2)]] std::string line(const char* format, ...) {
  char text[160];
  va_list values;
  va_start(values, format);
  // vsnprintf truncates output past 159 characters, so no line overruns the buffer.
  std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  return text;
}

// What a term looked at: a pattern's two table entries, a scalar's count.
std::string counted(int term, const TracedTerm& t) {
  // Pattern terms come before TERM_FIRST_KING and show both table slots; scalar terms show their
  // signed count.
  if (term < TERM_FIRST_KING) return line("%" PRId32 "/%" PRId32, t.black_slot, t.white_slot);
  return line("%+" PRId32, t.count);
}

}  // namespace

std::string eval_trace_text(const EvalTrace& trace, Side side) {
  std::string text = trace.block < 0
                         ? "No weights loaded: the built-in scalar terms only.\n"
                         : line("Weights block: %s.\n", trace.block == KINGS_BLOCK ? "kings" : "no kings");
  text += line("%-11s %15s %8s %8s %9s\n", "term", "counted", "opening", "endgame", "share");
  for (int term = 0; term < EVAL_TERM_COUNT; ++term) {
    const TracedTerm& t = trace.terms[term];
    // Terms not added, such as patterns without weights or king terms without kings, are left out
    // of the table.
    if (!t.added) continue;
    text += line("%-11s %15s %8" PRId32 " %8" PRId32 " %+9.2f\n", eval_term_name(term),
                 counted(term, t).c_str(), t.og, t.eg, term_share(t, trace.phase));
  }
  text += line("Phase %d of %d; blended %" PRId32 ", soft cap %" PRId32 ", even %" PRId32 ", dither %+" PRId32
               "\n",
               trace.phase, MAX_PHASE, trace.blended, trace.capped, trace.even, trace.dither);
  text += line("Score: %+" PRId32 " for %s to move (hundredths of a man)\n", trace.score,
               side == BLACK ? "Black" : "White");
  return text;
}

}  // namespace qb
