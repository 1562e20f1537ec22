#include "sprt.h"

#include <cmath>
#include <cstdio>

#include "elo.h"

namespace host {
namespace {

// What an empty bin counts as: enough to keep every likelihood finite, too
// little to move a ratio once a few games are in.
constexpr double EMPTY_BIN = 1e-3;
constexpr int BISECTION_STEPS = 200;  // far past double precision on any bracket

double bin_score(size_t bin, size_t bins) { return double(bin) / double(bins - 1); }

// The most likely distribution with expected score s is q_i / (1 + t (a_i - s))
// for the t that makes its mean s (a Lagrange multiplier). The mean's
// error, sum q_i (a_i - s) / (1 + t (a_i - s)), falls as t rises across the
// interval where every denominator is positive, from +inf to -inf when the
// end bins hold anything: bisection finds the root.
double multiplier_for_mean(const std::vector<double>& q, double s) {
  double low = -1.0 / (1.0 - s), high = 1.0 / s;
  for (int step = 0; step < BISECTION_STEPS; ++step) {
    double t = 0.5 * (low + high);
    double error = 0;
    for (size_t i = 0; i < q.size(); ++i) {
      double d = bin_score(i, q.size()) - s;
      error += q[i] * d / (1.0 + t * d);
    }
    (error > 0 ? low : high) = t;
  }
  return 0.5 * (low + high);
}

}  // namespace

double score_from_elo(double elo) { return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0)); }

double llr_upper_bound(const SprtHypotheses& h) { return std::log((1.0 - h.beta) / h.alpha); }
double llr_lower_bound(const SprtHypotheses& h) { return std::log(h.beta / (1.0 - h.alpha)); }

double sprt_llr(const std::vector<double>& counts, const SprtHypotheses& h) {
  std::vector<double> n = counts;
  double total = 0;
  for (double& c : n) {
    if (c <= 0) c = EMPTY_BIN;
    total += c;
  }
  std::vector<double> q(n.size());
  for (size_t i = 0; i < n.size(); ++i) q[i] = n[i] / total;
  double s0 = score_from_elo(h.elo0), s1 = score_from_elo(h.elo1);
  double t0 = multiplier_for_mean(q, s0), t1 = multiplier_for_mean(q, s1);
  // log(p1_i / p0_i) = log(1 + t0 (a_i - s0)) - log(1 + t1 (a_i - s1)).
  double llr = 0;
  for (size_t i = 0; i < n.size(); ++i) {
    double a = bin_score(i, n.size());
    llr += n[i] * (std::log1p(t0 * (a - s0)) - std::log1p(t1 * (a - s1)));
  }
  return llr;
}

SprtVerdict sprt_verdict(double llr, const SprtHypotheses& h) {
  if (llr >= llr_upper_bound(h)) return SprtVerdict::H1_ACCEPTED;
  if (llr <= llr_lower_bound(h)) return SprtVerdict::H0_ACCEPTED;
  return SprtVerdict::GOING_ON;
}

const char* verdict_text(SprtVerdict verdict) {
  switch (verdict) {
    case SprtVerdict::H0_ACCEPTED:
      return "H0 accepted";
    case SprtVerdict::H1_ACCEPTED:
      return "H1 accepted";
    default:
      return "no decision yet";
  }
}

SequentialTest::SequentialTest(const SprtHypotheses& h, bool paired)
    : hypotheses_(h), paired_(paired), counts_(paired ? PENTANOMIAL_BINS : TRINOMIAL_BINS, 0.0) {}

void SequentialTest::add_game(int index, double points) {
  ++games_;
  if (!paired_) {
    counts_[size_t(std::lround(2 * points))] += 1;
  } else {
    size_t opening = size_t(index / 2);
    if (half_pairs_.size() <= opening) half_pairs_.resize(opening + 1, -1);
    double& first = half_pairs_[opening];
    if (first < 0) {
      first = points;
      return;  // the pair counts once both its games are in
    }
    counts_[size_t(std::lround(2 * (first + points)))] += 1;
  }
  if (decided()) return;
  double now = llr();
  verdict_ = sprt_verdict(now, hypotheses_);
  if (decided()) {
    games_at_decision_ = games_;
    llr_at_decision_ = now;
  }
}

std::string SequentialTest::summary() const {
  double shown = decided() ? llr_at_decision_ : llr();
  char text[160];
  std::snprintf(text, sizeof text, "LLR %+.2f [%+.2f, %+.2f], %s (elo0 %s, elo1 %s, %s", shown,
                llr_lower_bound(hypotheses_), llr_upper_bound(hypotheses_), verdict_text(verdict_),
                elo_text(hypotheses_.elo0).c_str(), elo_text(hypotheses_.elo1).c_str(),
                paired_ ? "pentanomial" : "trinomial");
  std::string line = text;
  if (decided()) line += ", after " + std::to_string(games_at_decision_) + " games";
  return line + ")";
}

}  // namespace host
