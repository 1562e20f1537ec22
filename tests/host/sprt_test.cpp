// The sequential test's log-likelihood ratio against references computed a
// second, plainly written way, and its decisions on synthetic matches.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "sprt.h"

namespace {

using host::SprtHypotheses;
using host::SprtVerdict;

constexpr double EMPTY_BIN = 1e-3;  // the test's own copy of how empty bins count

std::vector<double> regularized(std::vector<double> counts) {
  for (double& c : counts)
    if (c <= 0) c = EMPTY_BIN;
  return counts;
}

double expected_score(double elo) { return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0)); }

// Largest value of a concave function on [low, high] by golden-section search.
double maximum_of(const std::function<double(double)>& f, double low, double high) {
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  for (int i = 0; i < 300; ++i) {
    double a = high - ratio * (high - low), b = low + ratio * (high - low);
    if (f(a) < f(b)) low = a;
    else high = b;
  }
  return f(0.5 * (low + high));
}

// Trinomial, straight from the definition: the largest log-likelihood of
// {wins, draws, losses} over all (w, d, l) with w + d/2 = s, searched along
// the draw rate d (w = s - d/2, l = 1 - s - d/2).
double trinomial_max_log_likelihood(const std::vector<double>& wdl, double s) {
  auto log_likelihood = [&](double d) {
    double w = s - d / 2, l = 1 - s - d / 2;
    return wdl[0] * std::log(w) + wdl[1] * std::log(d) + wdl[2] * std::log(l);
  };
  double top = std::min(2 * s, 2 * (1 - s));
  return maximum_of(log_likelihood, 1e-12, top - 1e-12);
}

double trinomial_reference_llr(const std::vector<double>& wdl, const SprtHypotheses& h) {
  std::vector<double> n = regularized(wdl);
  return trinomial_max_log_likelihood(n, expected_score(h.elo1)) -
         trinomial_max_log_likelihood(n, expected_score(h.elo0));
}

// Any number of bins, through the dual of the constrained maximum: the
// log-likelihood given up by forcing the mean to s is the largest value of
// sum n_i log(1 + t (a_i - s)) over t, searched directly.
double likelihood_given_up(const std::vector<double>& n, double s) {
  auto dual = [&](double t) {
    double sum = 0;
    for (size_t i = 0; i < n.size(); ++i) sum += n[i] * std::log(1 + t * (double(i) / (n.size() - 1) - s));
    return sum;
  };
  return maximum_of(dual, -1 / (1 - s) + 1e-12, 1 / s - 1e-12);
}

double dual_reference_llr(const std::vector<double>& counts, const SprtHypotheses& h) {
  std::vector<double> n = regularized(counts);
  return likelihood_given_up(n, expected_score(h.elo0)) - likelihood_given_up(n, expected_score(h.elo1));
}

// Counts are stored loss first: bin k scores k / (bins - 1).
TEST(Sprt, TrinomialRatioMatchesTheDefinition) {
  struct Case {
    double wins, draws, losses;
    SprtHypotheses h;
  } cases[] = {
      {68, 202, 42, {0, 10}}, {6, 91, 7, {0, 10}},      {120, 80, 100, {-5, 5}}, {10, 0, 30, {0, 20}},
      {0, 25, 0, {0, 5}},     {300, 1000, 250, {0, 5}}, {3, 1, 0, {-10, 30}},    {500, 2000, 560, {0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.wins << "/" << c.draws << "/" << c.losses);
    std::vector<double> ldw = {c.losses, c.draws, c.wins};
    double llr = host::sprt_llr(ldw, c.h);
    EXPECT_NEAR(llr, trinomial_reference_llr({c.wins, c.draws, c.losses}, c.h), 1e-6);
    EXPECT_NEAR(llr, dual_reference_llr(ldw, c.h), 1e-6);
  }
}

TEST(Sprt, PentanomialRatioMatchesTheDual) {
  struct Case {
    std::vector<double> pairs;  // 0, 1/2, 1, 3/2, 2 points of 2
    SprtHypotheses h;
  } cases[] = {
      {{2, 20, 90, 30, 5}, {0, 10}},     {{5, 30, 90, 20, 2}, {0, 10}}, {{0, 3, 40, 9, 0}, {-10, 10}},
      {{1, 1, 1, 1, 1}, {0, 50}},        {{0, 0, 30, 0, 0}, {0, 5}},    {{40, 0, 0, 0, 60}, {0, 20}},
      {{10, 110, 500, 130, 12}, {0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pairs[0] << "," << c.pairs[1] << "," << c.pairs[2] << ","
                                      << c.pairs[3] << "," << c.pairs[4]);
    EXPECT_NEAR(host::sprt_llr(c.pairs, c.h), dual_reference_llr(c.pairs, c.h), 1e-6);
  }
}

// With no draws the test is the classical one on a coin: each hypothesis
// has wins at exactly its expected score, and the ratio has a closed form.
// The empty draw bin's thousandth of a game moves it by less than 0.01.
TEST(Sprt, WithoutDrawsItIsWaldsTestOnACoin) {
  SprtHypotheses h{0, 35};
  double s0 = expected_score(h.elo0), s1 = expected_score(h.elo1);
  for (auto [wins, losses] : {std::pair{60, 40}, std::pair{40, 60}, std::pair{7, 3}}) {
    double closed = wins * std::log(s1 / s0) + losses * std::log((1 - s1) / (1 - s0));
    EXPECT_NEAR(host::sprt_llr({double(losses), 0, double(wins)}, h), closed, 0.01) << wins << "-" << losses;
  }
}

TEST(Sprt, BoundsFollowTheErrorRates) {
  EXPECT_NEAR(host::llr_upper_bound({0, 5, 0.05, 0.05}), 2.944439, 1e-6);
  EXPECT_NEAR(host::llr_lower_bound({0, 5, 0.05, 0.05}), -2.944439, 1e-6);
  EXPECT_NEAR(host::llr_upper_bound({0, 5, 0.01, 0.1}), std::log(0.9 / 0.01), 1e-12);
  EXPECT_NEAR(host::llr_lower_bound({0, 5, 0.01, 0.1}), std::log(0.1 / 0.99), 1e-12);
}

// A synthetic match: one block of pair results repeated. Each pair is
// given as A's points in its two games.
struct Pair {
  double first, second;
};
constexpr Pair WON_PAIR{1, 1}, UP_PAIR{1, 0.5}, EVEN_PAIR{0.5, 0.5}, SPLIT_PAIR{1, 0}, DOWN_PAIR{0, 0.5},
    LOST_PAIR{0, 0};

host::SequentialTest play(const std::vector<Pair>& block, int repeats, const SprtHypotheses& h, bool paired) {
  host::SequentialTest test(h, paired);
  int index = 0;
  for (int r = 0; r < repeats; ++r)
    for (const Pair& p : block) {
      test.add_game(index++, p.first);
      test.add_game(index++, p.second);
    }
  return test;
}

TEST(Sprt, TellsABetterEngineFromAWorseOne) {
  // About +100 Elo (5/7 of the points), -100 Elo, dead level, and a small
  // edge seen for too short a time.
  const std::vector<Pair> better = {UP_PAIR, UP_PAIR, EVEN_PAIR, WON_PAIR, DOWN_PAIR, UP_PAIR, EVEN_PAIR};
  const std::vector<Pair> worse = {DOWN_PAIR, DOWN_PAIR, EVEN_PAIR, LOST_PAIR, UP_PAIR, DOWN_PAIR, EVEN_PAIR};
  const std::vector<Pair> level = {UP_PAIR, DOWN_PAIR, EVEN_PAIR, SPLIT_PAIR};
  const std::vector<Pair> slight = {UP_PAIR, EVEN_PAIR, EVEN_PAIR, DOWN_PAIR, UP_PAIR, EVEN_PAIR};
  struct Case {
    const char* name;
    const std::vector<Pair>& block;
    int repeats;
    SprtHypotheses h;
    SprtVerdict expected;
  } cases[] = {
      {"better", better, 40, {0, 20}, SprtVerdict::H1_ACCEPTED},
      {"worse", worse, 40, {0, 20}, SprtVerdict::H0_ACCEPTED},
      {"worse, nearer -80 than -300", worse, 40, {-300, -80}, SprtVerdict::H1_ACCEPTED},
      {"level, against +20", level, 300, {0, 20}, SprtVerdict::H0_ACCEPTED},
      {"level, against -20", level, 300, {-20, 0}, SprtVerdict::H1_ACCEPTED},
      {"a slight edge, few games", slight, 2, {0, 10}, SprtVerdict::GOING_ON},
  };
  for (const Case& c : cases) {
    for (bool paired : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.name << (paired ? " (pentanomial)" : " (trinomial)"));
      host::SequentialTest test = play(c.block, c.repeats, c.h, paired);
      EXPECT_EQ(test.verdict(), c.expected) << test.summary();
      int games = 2 * c.repeats * int(c.block.size());
      if (c.expected != SprtVerdict::GOING_ON) {
        EXPECT_LT(test.games_at_decision(), games) << "stopped before the games ran out: " << test.summary();
      }
    }
  }
}

// A pair counts once both its games are in, in whichever order they end;
// the verdict is the one reached when a bound was first crossed, whatever
// games finished after it.
TEST(Sprt, CountsWholePairsAndKeepsTheFirstVerdict) {
  SprtHypotheses h{0, 50};
  host::SequentialTest test(h, true);
  test.add_game(1, 1);
  test.add_game(3, 1);
  EXPECT_NEAR(test.llr(), host::sprt_llr({0, 0, 0, 0, 0}, h), 1e-12) << "no pair is complete";
  test.add_game(0, 0.5);
  EXPECT_NEAR(test.llr(), host::sprt_llr({0, 0, 0, 1, 0}, h), 1e-12);
  test.add_game(2, 1);
  EXPECT_NEAR(test.llr(), host::sprt_llr({0, 0, 0, 1, 1}, h), 1e-12);
  int index = 4;
  while (!test.decided() && index < 1000) test.add_game(index++, 1);
  ASSERT_EQ(test.verdict(), SprtVerdict::H1_ACCEPTED) << test.summary();
  int decided_at = test.games_at_decision();
  EXPECT_EQ(decided_at, index) << "every game in so far counts, the early ones too";
  std::string summary = test.summary();
  for (int i = 0; i < 200; ++i) test.add_game(index++, 0);
  EXPECT_LT(test.llr(), host::llr_lower_bound(h)) << "the later games turn the ratio round";
  EXPECT_EQ(test.verdict(), SprtVerdict::H1_ACCEPTED);
  EXPECT_EQ(test.games_at_decision(), decided_at);
  EXPECT_EQ(test.summary(), summary);
  EXPECT_NE(summary.find("H1 accepted (elo0 +0.0, elo1 +50.0, pentanomial, after "), std::string::npos)
      << summary;
}

}  // namespace
