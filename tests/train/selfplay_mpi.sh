#!/usr/bin/env bash
# selfplay shared by two MPI ranks writes the same file as one process, with
# games from the deck and from the positions `quillbar losses --fen-out`
# took from a match; both ranks play.
# usage: selfplay_mpi.sh SELFPLAY QUILLBAR MPIEXEC SCRATCH   (run in the build folder)
set -euo pipefail
selfplay=$(realpath "$1") quillbar=$(realpath "$2") mpiexec=$3 scratch=$(realpath -m "$4")
match=$(dirname "$(realpath "$0")")/../host/fixtures/lost-games.pdn
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1  # CI runs as root
export OMPI_MCA_rmaps_base_oversubscribe=1
rm -rf "$scratch" && mkdir -p "$scratch"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$quillbar" losses "$match" --fen-out "$scratch/starts.fen" >/dev/null || fail "losses --fen-out"
# Deep enough, with random moves and the databases, that what a worker's
# hash table or database cache kept from its earlier chunks would show.
options=(--games 200 --chunk 5 --depth 4 --random-plies 8 --workers 1 --start-positions "$scratch/starts.fen")
[ -d engines/db ] && options+=(--databases engines/db)

"$selfplay" --out "$scratch/one.bin" "${options[@]}" >/dev/null 2>&1 || fail "one-process run"
"$mpiexec" -n 2 --oversubscribe "$selfplay" --out "$scratch/mpi.bin" "${options[@]}" \
  >"$scratch/mpi.log" 2>&1 || fail "MPI run: $(cat "$scratch/mpi.log")"
elsewhere=$(sed -n 's/.*(\([0-9]*\) of its games on the other ranks).*/\1/p' "$scratch/mpi.log")
[ -n "$elsewhere" ] && [ "$elsewhere" -gt 0 ] || fail "rank 1 played nothing: $(cat "$scratch/mpi.log")"
cmp "$scratch/one.bin" "$scratch/mpi.bin" || fail "the MPI run wrote another file"
echo "MPI run, $elsewhere of 200 games on rank 1: identical"

# With a deck of one opening, game 4 starts from the match's fourth position,
# the ending B:W27,28:B5,6: it is the game's first record, Black to move.
echo "9-13 21-17 5-9" >"$scratch/deck.txt"
"$selfplay" --out "$scratch/starts.bin" --games 5 --depth 3 --random-plies 0 --workers 1 \
  --openings "$scratch/deck.txt" --start-positions "$scratch/starts.fen" >/dev/null 2>&1 || fail "run from the start positions"
python3 - "$scratch/starts.bin" <<'PY' || fail "no game started from the start positions"
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"QBTRAIN2"
black, white = (1 << 4) | (1 << 5), (1 << 26) | (1 << 27)
records = [struct.unpack_from("<IIIBBBB", data, at) for at in range(8, len(data), 20)]
sys.exit(0 if any(r[:3] == (black, white, 0) and r[4] == 0 and r[6] == 0 for r in records) else 1)
PY
echo "games from the start positions: found"
