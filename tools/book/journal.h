// Every search the book builder makes, kept in a text file as it goes. A
// run that was stopped takes its searches from the file instead of repeating
// them, and since the tree's growth depends on nothing but the values, the
// tree grows again along the same lines to where it stopped, then on. The
// file names the depth and the weights its values belong to, so values of
// another evaluation are never mixed in.
//
// The file: a header line, then one line a search, "VALUE FEN". A journal
// never opened keeps its searches in memory alone.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>

#include "board/position.h"
#include "book_tree.h"

namespace bookgen {

class SearchJournal {
 public:
  SearchJournal() = default;
  SearchJournal(const SearchJournal&) = delete;
  SearchJournal& operator=(const SearchJournal&) = delete;
  ~SearchJournal();

  enum class Access { APPEND, READ_ONLY };

  // Reads the searches already in `path` (made at `depth` with the weights
  // identified by `weights`) and opens it to add more; creates it when
  // missing. A last line cut short by a stopped run is dropped. False, with
  // the reason, for a file of another depth or weights, or one that does not
  // read as a journal; the file is then left as it was. READ_ONLY leaves the
  // file as it is in any case (a missing one reads as empty) and keeps new
  // searches in memory: for the processes that help the one writing it.
  bool open(const std::string& path, int depth, const std::string& weights, std::string* error,
            Access access = Access::APPEND);

  std::optional<int> find(const qb::Position& p, qb::Side side) const;
  // Adds a search, and to the file at once (a search costs far more than a
  // write). False when the file cannot be written.
  bool record(const qb::Position& p, qb::Side side, int value);

  std::size_t size() const { return values_.size(); }
  bool failed() const { return failed_; }  // a record could not be written

 private:
  bool failed_ = false;
  std::string path_;
  std::FILE* file_ = nullptr;
  std::unordered_map<std::string, int> values_;  // by position text
};

// `search`, its values taken from `journal` where it has them and kept in
// it otherwise.
Analyser with_journal(Analyser search, SearchJournal& journal);

// Identifies the evaluation a search used: a checksum of both weights files
// in `weights_dir` (a directory prefix), empty when one cannot be read.
std::string weights_identity(const std::string& weights_dir);

}  // namespace bookgen
