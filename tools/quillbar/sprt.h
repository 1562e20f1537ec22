// The sequential probability ratio test that ends a match once its result
// is clear: the generalized log-likelihood ratio of "engine A is elo1
// stronger" against "it is elo0 stronger", from the games so far. Elo here
// is the logistic kind the match prints: an expected score of
// 1 / (1 + 10^(-elo/400)).
//
// The outcomes are counted in bins of evenly spaced scores: three for
// single games (loss, draw, win) or five for pairs of games played from
// one opening with both colours (0, 1/2, 1, 3/2 or 2 points of 2). Pairs
// are the better model when the deck pairs its games: the two games of an
// opening are not independent, and counting them apart overstates how sure
// the result is.
#pragma once

#include <string>
#include <vector>

namespace host {

struct SprtHypotheses {
  double elo0 = 0, elo1 = 0;
  double alpha = 0.05;  // chance of accepting H1 when H0 holds
  double beta = 0.05;   // chance of accepting H0 when H1 holds
};

enum class SprtVerdict { GOING_ON, H0_ACCEPTED, H1_ACCEPTED };

constexpr int TRINOMIAL_BINS = 3;
constexpr int PENTANOMIAL_BINS = 5;

// Expected score of the side that is `elo` stronger.
double score_from_elo(double elo);

// log((1 - beta) / alpha) and log(beta / (1 - alpha)).
double llr_upper_bound(const SprtHypotheses& h);
double llr_lower_bound(const SprtHypotheses& h);

// The log-likelihood ratio of H1 to H0 for `counts`, bin k scoring
// k / (bins - 1). Each hypothesis takes the most likely outcome
// distribution whose expected score is its own. An empty bin counts as a
// thousandth of a game, so that a lopsided start (every game drawn, every
// game won) still has a finite ratio.
double sprt_llr(const std::vector<double>& counts, const SprtHypotheses& h);

SprtVerdict sprt_verdict(double llr, const SprtHypotheses& h);
const char* verdict_text(SprtVerdict verdict);  // "H1 accepted", ...

// A match's test as its games come in: each game by its index (games 2k
// and 2k+1 form opening k's pair) and A's points in it (0, 0.5 or 1). It
// counts pairs when `paired`, else single games, and keeps the verdict
// from the game that first crossed a bound.
class SequentialTest {
 public:
  SequentialTest(const SprtHypotheses& h, bool paired);

  void add_game(int index, double points);
  double llr() const { return sprt_llr(counts_, hypotheses_); }
  SprtVerdict verdict() const { return verdict_; }
  bool decided() const { return verdict_ != SprtVerdict::GOING_ON; }
  int games_at_decision() const { return games_at_decision_; }  // 0 while undecided
  double llr_at_decision() const { return llr_at_decision_; }
  const SprtHypotheses& hypotheses() const { return hypotheses_; }
  bool paired() const { return paired_; }

  // "LLR +2.97 [-2.94, +2.94], H1 accepted (elo0 0, elo1 10, pentanomial, 140 games)".
  std::string summary() const;

 private:
  SprtHypotheses hypotheses_;
  bool paired_;
  std::vector<double> counts_;
  std::vector<double> half_pairs_;  // by opening: A's points in its one finished game, or -1
  int games_ = 0;
  int games_at_decision_ = 0;
  double llr_at_decision_ = 0;
  SprtVerdict verdict_ = SprtVerdict::GOING_ON;
};

}  // namespace host
