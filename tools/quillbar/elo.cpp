/*
 * Turns a win, draw and loss count into an Elo difference with a 95% interval: the mean score and
 * the standard error of that mean give a score interval, and each bound goes through the Elo
 * curve, so the interval is lopsided near 0 or 1.
 */
#include "elo.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace host {
namespace {
constexpr double Z_95 = 1.959963984540054;
}

double elo_from_score(double p) {
  if (p <= 0) return -std::numeric_limits<double>::infinity();
  if (p >= 1) return std::numeric_limits<double>::infinity();
  // For example p = 0.75: 1/p - 1 = 1/3, log10 of that is -0.477, and times -400 gives about
  // +190.8.
  return -400.0 * std::log10(1.0 / p - 1.0);
}

EloEstimate elo_estimate(const MatchScore& s) {
  int n = s.games();
  if (n == 0) return {};
  double p = s.points() / n;
  // Variance of one game's score around the mean, then of the mean.
  double var = (s.wins * (1 - p) * (1 - p) + s.draws * (0.5 - p) * (0.5 - p) + s.losses * p * p) / n;
  double margin = Z_95 * std::sqrt(var / n);
  return {elo_from_score(p), elo_from_score(p - margin), elo_from_score(p + margin)};
}

std::string elo_text(double elo) {
  if (std::isinf(elo)) return elo > 0 ? "+inf" : "-inf";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+.1f", elo + 0.0);  // no "-0.0" for an even score
  return buf;
}

std::string elo_interval_text(const EloEstimate& e) {
  return elo_text(e.elo) + " [" + elo_text(e.low) + ", " + elo_text(e.high) + "]";
}

}  // namespace host
