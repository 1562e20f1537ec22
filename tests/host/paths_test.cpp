#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "paths.h"
#include "support/temp_env.h"

namespace {
namespace fs = std::filesystem;

// Two copies of an engine folder with different weights can play each other
// only if each engine runs beside its own folder.
TEST(LocateEngine, NamedLibraryInAnEnginesFolderRunsBesideIt) {
  fs::path root = qbtest::make_temp_dir("paths");
  fs::create_directories(root / "a" / "engines");
  fs::create_directories(root / "b");
  for (const char* lib : {"a/engines/lib.so", "b/lib.so"}) std::ofstream(root / lib) << "x";

  host::EngineLocation in_engines = host::locate_engine((root / "a/engines/lib.so").string());
  EXPECT_EQ(fs::path(in_engines.workdir), root / "a");
  EXPECT_EQ(fs::path(in_engines.library), root / "a/engines/lib.so");

  EXPECT_EQ(host::locate_engine((root / "b/lib.so").string()).workdir, "");
  EXPECT_EQ(host::locate_engine((root / "a/engines/missing.so").string()).workdir, "");
}

// A library outside a folder called engines runs in the host's folder; when
// no weights are there either, the engine would silently play by material.
TEST(LocateEngine, WeightsAreLookedForWhereTheEngineWillLook) {
  fs::path root = qbtest::make_temp_dir("weights");
  auto put = [&](const fs::path& dir, std::initializer_list<const char*> files) {
    fs::create_directories(root / dir);
    for (const char* f : files) std::ofstream(root / dir / f) << "x";
  };
  put("in_engines/engines", {qb::KINGS_WEIGHTS_FILE, qb::NO_KINGS_WEIGHTS_FILE});
  put("beside", {qb::KINGS_WEIGHTS_FILE, qb::NO_KINGS_WEIGHTS_FILE});
  // An engines folder wins over weights lying beside it, as in the engine.
  put("shadowed", {qb::KINGS_WEIGHTS_FILE, qb::NO_KINGS_WEIGHTS_FILE});
  put("shadowed/engines", {});
  put("half/engines", {qb::KINGS_WEIGHTS_FILE});
  put("empty", {});
  const struct {
    const char* workdir;
    bool found;
  } cases[] = {
      {"in_engines", true}, {"beside", true}, {"shadowed", false}, {"half", false}, {"empty", false}};
  for (const auto& c : cases)
    EXPECT_EQ(host::engine_finds_weights({"lib.so", (root / c.workdir).string()}), c.found) << c.workdir;
}

}  // namespace
