#!/usr/bin/env bash
# The book builder under MPI against one process:
#   1. mpirun -n 2 shares the searches (both ranks search) and covers the deck;
#   2. one process given the journal the MPI run wrote grows exactly the same
#      book without a search, and leaves the journal as it was;
#   3. an MPI run stopped early and run again with its journal goes on
#      without repeating a search, to the same book as one process given
#      that journal.
# usage: bookgen_mpi.sh BOOKGEN MPIEXEC WEIGHTS_DIR DECK SCRATCH
set -euo pipefail
bookgen=$(realpath "$1") mpiexec=$2 weights=$(realpath "$3")/ deck=$(realpath "$4") scratch=$(realpath -m "$5")
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1  # CI runs as root
export OMPI_MCA_rmaps_base_oversubscribe=1
rm -rf "$scratch" && mkdir -p "$scratch"
cd "$scratch"
fail() { echo "FAIL: $*" >&2; exit 1; }

grow() {  # POSITIONS JOURNAL BOOK [launcher...]
  local positions=$1 journal=$2 book=$3
  shift 3
  "$@" "$bookgen" --depth 5 --hash 8 --positions "$positions" --weights "$weights" --openings "$deck" \
    --journal "$journal" --out "$book"
}
mpi() { "$mpiexec" -n 2 --oversubscribe "$@"; }

grow 300 mpi.journal mpi.odb mpi >mpi.log 2>&1 || { cat mpi.log; fail "MPI run"; }
grep -Eq "^searches by process: [1-9][0-9]* [1-9][0-9]*$" mpi.log || fail "the searches were not shared: $(tail -3 mpi.log)"
grep -q "^deck: 156 of 156 openings start in book" mpi.log || fail "MPI run: $(grep '^deck' mpi.log)"

cp mpi.journal one.journal
grow 300 one.journal one.odb >one.log 2>&1 || { cat one.log; fail "one-process run"; }
grep -q "searches, 0 of them new" one.log || fail "one process searched again: $(grep 'of them new' one.log)"
cmp -s mpi.journal one.journal || fail "one process changed the journal"
cmp -s mpi.odb one.odb || fail "one process given the MPI run's journal grew another book"
echo "MPI run: searches shared, the same book as one process given its journal"

grow 150 resumed.journal resumed.odb mpi >first.log 2>&1 || fail "first sitting"
grow 300 resumed.journal resumed.odb mpi >second.log 2>&1 || fail "second sitting"
grep -q "^[1-9][0-9]* searches read from resumed.journal" second.log || fail "the second sitting read no searches"
repeated=$(tail -n +2 resumed.journal | cut -d' ' -f2- | sort | uniq -d | wc -l)
[ "$repeated" -eq 0 ] || fail "the second sitting searched $repeated positions again"
cp resumed.journal check.journal
grow 300 check.journal check.odb >check.log 2>&1 || fail "one-process check"
cmp -s resumed.odb check.odb || fail "the resumed MPI book differs from one process given its journal"
echo "MPI run over two sittings: no search repeated, the same book as one process given its journal"
