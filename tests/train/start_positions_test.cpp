// Start positions for self-play: what a file may hold and how each mistake
// is refused, naming its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "board/fen.h"
#include "train/start_positions.h"

namespace {

using qb::FenPosition;
using qb::train::parse_start_positions;

// Checks that lines become positions in file order and that blank and comment lines are skipped.
TEST(StartPositions, ReadsOnePositionALineSkippingCommentsAndBlankLines) {
  // The text mixes CRLF and LF endings, a blank line and comment lines with leading spaces, so it
  // shows that a carriage return or leading blanks never reach the FEN parser.
  const std::string text =
      "# from a match\r\n"
      "W:W17,22-32:B1-4,6-13\r\n"
      "\n"
      "   # indented comment\n"
      "  B:W27,28:BK5,6\n";
  std::vector<FenPosition> positions;
  std::string error;
  ASSERT_TRUE(parse_start_positions(text, positions, error)) << error;
  ASSERT_EQ(positions.size(), 2u);
  // Comparing through position_text checks that the parsed position and side give back the same
  // FEN text.
  EXPECT_EQ(qb::position_text(positions[0].position, positions[0].side), "W:W17,22-32:B1-4,6-13");
  EXPECT_EQ(qb::position_text(positions[1].position, positions[1].side), "B:W27,28:BK5,6");
}

TEST(StartPositions, RefusesWhatCannotStartAGameNamingTheLine) {
  struct Case {
    const char* text;
    const char* error;  // what the refusal must say
  } cases[] = {
      {"B:W27,28:B5,6\nnonsense\n", "line 2: 'nonsense' is not a position in FEN form"},
      {"B:W27,28:B5,5\n", "line 1: 'B:W27,28:B5,5' is not a position"},
      {"# comment\nW:W21,22:B30\n", "line 2: a man stands on its own crowning row"},
      {"B:W1,K2:B5\n", "line 1: a man stands on its own crowning row"},
      {"B:WK32:B28\n", "line 1: the side to move has no move"},  // blocked
      {"W:W:B5\n", "line 1: the side to move has no move"},      // no pieces
      {"# nothing but comments\n\n", "no positions found"},
      {"", "no positions found"},
  };
  for (const Case& c : cases) {
    // The vector starts with one position, so the last check proves that a refusal empties the
    // output rather than just leaving it untouched.
    std::vector<FenPosition> positions{FenPosition{qb::start_position(), qb::BLACK}};
    std::string error;
    EXPECT_FALSE(parse_start_positions(c.text, positions, error)) << c.text;
    // Only a substring is required, so the message may carry more words around the line number and
    // the reason.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    EXPECT_TRUE(positions.empty()) << c.text;
  }
}

TEST(StartPositions, AFileThatCannotBeReadIsNamed) {
  std::vector<FenPosition> positions;
  std::string error;
  EXPECT_FALSE(qb::train::load_start_positions("no-such-file.fen", positions, error));
  // The message names the path exactly as it was given.
  EXPECT_EQ(error, "cannot read no-such-file.fen");

  const auto path = std::filesystem::temp_directory_path() / "start-positions-test.fen";
  std::ofstream(path) << "B:W27,28:B5,6\nnonsense\n";
  EXPECT_FALSE(qb::train::load_start_positions(path.string(), positions, error));
  // rfind at 0 checks that the message starts with the path and then the parser's line prefix, so
  // a bad file reports the same error as the text, led by its path.
  EXPECT_EQ(error.rfind(path.string() + ": line 2: ", 0), 0u) << error;
  std::filesystem::remove(path);
}

}  // namespace
