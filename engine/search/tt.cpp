/*
 * Keeps the shared transposition table: a key picks one 64-byte bucket and a run of three of its
 * seven 9-byte slots, and every reader first copies the whole bucket, so probing and storing never
 * lock. tt_allocate builds the table and fills the slot order; tt_new_search advances the age and
 * re-weights the ages, and the age weight plus the stored depth decides which slot a store
 * overwrites. Pinning sets a bit in an entry's data that raises its weight only while its age is
 * current, and a store to the same key keeps that bit.
 */
#include "search/tt.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "interface/base/log.h"
#include "platform/platform.h"

namespace qb {

// entry_at and write_entry copy the check and data bytes straight out of 64-bit words, which gives
// the right values only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "entries are packed little-endian");

TranspositionTable g_tt;

namespace {

constexpr uint64_t ONE_MB = uint64_t(1) << 20;
constexpr int PINNED_CURRENT_BONUS = 10000;
constexpr int NO_PRIORITY = 30000;

// Used only when the heap cannot give even the smallest table.
Bucket g_emergency_buckets[ONE_MB / BUCKET_BYTES];

uint64_t mix(uint64_t x) {
  x = (x ^ (x >> 23)) * 17;
  x = (x ^ (x >> 6)) * 257;
  return (x ^ (x >> 10)) * 0x4000001;
}

// The low 32 bits of the key pick the bucket; the mask works because the bucket count is always a
// power of two.
Bucket& bucket_of(HashKey key) { return g_tt.buckets[key.low & uint32_t(g_tt.bucket_mask)]; }
// The top 7 bits give 0..127; adding up to 2 stays inside slot_order's 131 entries.
int first_slot(HashKey key) { return int(key.low >> 25); }

// One relaxed read of the whole cache line, then plain byte work on the copy.
struct BucketImage {
  uint8_t bytes[BUCKET_BYTES];
};

BucketImage read_bucket(const Bucket& b) {
  BucketImage image;
  for (int w = 0; w < BUCKET_BYTES / 8; ++w) {
    uint64_t word = b.words[w].load(std::memory_order_relaxed);
    std::memcpy(image.bytes + 8 * w, &word, 8);
  }
  return image;
}

HashEntry entry_at(const BucketImage& image, int slot) {
  HashEntry e;
  const uint8_t* p = image.bytes + ENTRY_BYTES * slot;
  std::memcpy(&e.check, p, 4);
  std::memcpy(&e.data, p + 4, 4);
  e.age = p[8];
  return e;
}

bool holds(const HashEntry& e, HashKey key) { return e.check && (e.check ^ e.data) == key.high; }

// Entry k spans words k and k+1 at byte offset k. The check and data go first,
// the age after, as one entry is written by one thread at a time; a reader
// that sees half a write fails the check and takes it for a miss.
void write_entry(Bucket& b, int slot, uint32_t data, HashKey key, uint8_t age) {
  uint32_t check = data ^ key.high;
  uint64_t pair[2] = {b.words[slot].load(std::memory_order_relaxed),
                      b.words[slot + 1].load(std::memory_order_relaxed)};
  uint8_t* bytes = reinterpret_cast<uint8_t*>(pair) + slot;
  std::memcpy(bytes, &check, 4);
  std::memcpy(bytes + 4, &data, 4);
  bytes[8] = age;
  b.words[slot].store(pair[0], std::memory_order_relaxed);
  b.words[slot + 1].store(pair[1], std::memory_order_relaxed);
}

int priority(const HashEntry& e) {
  // The age weight is 0 for the oldest age up to 4032 for the current one, and depth + 1 adds up
  // to 2047. With the pinned bonus the most is 16079, below NO_PRIORITY.
  int p = g_tt.age_priority[e.age & 63] + e.depth_plus_one();
  if (e.pinned() && e.age == g_tt.age) p += PINNED_CURRENT_BONUS;
  return p;
}

// The key's slot holding it, or -1.
int find_slot(const BucketImage& image, HashKey key) {
  int s = first_slot(key);
  for (int j = 0; j < SLOTS_PER_KEY; ++j) {
    int slot = g_tt.slot_order[s + j];
    if (holds(entry_at(image, slot), key)) return slot;
  }
  return -1;
}

int least_valuable_slot(const BucketImage& image, HashKey key) {
  int s = first_slot(key);
  int chosen = g_tt.slot_order[s];
  int lowest = NO_PRIORITY;
  for (int j = 0; j < SLOTS_PER_KEY; ++j) {
    int slot = g_tt.slot_order[s + j];
    int p = priority(entry_at(image, slot));
    if (p < lowest) {
      lowest = p;
      chosen = slot;
    }
  }
  return chosen;
}

Bucket* allocate_buckets(uint64_t count) {
  // This guards the multiplication below against overflowing size_t.
  if (count > SIZE_MAX / sizeof(Bucket)) return nullptr;
  auto* buckets = static_cast<Bucket*>(platform::allocate_large(std::size_t(count * sizeof(Bucket))));
  if (buckets) std::uninitialized_value_construct_n(buckets, count);  // zero-filled
  return buckets;
}

void release_buckets() {
  // The emergency table is static, so it is never freed.
  if (g_tt.heap) platform::free_large(g_tt.buckets, std::size_t(g_tt.byte_size));
  g_tt.buckets = nullptr;
  g_tt.heap = false;
}

void clear_emergency_table() {
  for (Bucket& b : g_emergency_buckets)
    for (auto& w : b.words) w.store(0, std::memory_order_relaxed);
}

}  // namespace

HashKey hash_key(const Position& p, Side side) {
  // Both piece sets go into one 64-bit word, then the side to move and the kings are mixed in over
  // two rounds; the low and high halves become the key's two parts.
  uint64_t x = ((uint64_t(p.pieces[WHITE]) << 32) + p.pieces[BLACK]) * 0x1FFFFFF;
  if (side == WHITE) x += 0xD2D84A61;
  x = mix(x);
  x = (x ^ (x >> 31)) + uint64_t(p.kings) * 0x1FFFFFF;
  x = mix(x);
  x ^= x >> 31;
  return HashKey{uint32_t(x), uint32_t(x >> 32)};
}

uint64_t table_bytes(uint32_t size_mb) {
  if (size_mb == 0) return ONE_MB;
  // For example, 100 MB becomes 64 MB.
  return uint64_t(std::bit_floor(size_mb)) * ONE_MB;
}

bool tt_allocate(uint32_t size_mb) {
  if (g_tt.buckets && g_tt.size_mb == size_mb) return true;
  // The old table is freed first, so its memory is free for the new one.
  release_buckets();
  uint64_t wanted = table_bytes(size_mb);
  uint64_t bytes = wanted;
  Bucket* buckets = nullptr;
  while (!(buckets = allocate_buckets(bytes / BUCKET_BYTES)) && bytes > ONE_MB) bytes /= 2;
  g_tt.heap = buckets != nullptr;
  if (!buckets) {
    clear_emergency_table();
    buckets = g_emergency_buckets;
    bytes = ONE_MB;
  }
  if (bytes != wanted) {
    log_printf("hashtable: %llu MB not available, using %llu MB\n", (unsigned long long)(wanted / ONE_MB),
               (unsigned long long)(bytes / ONE_MB));
  }
  g_tt.size_mb = size_mb;
  g_tt.byte_size = bytes;
  g_tt.bucket_count = bytes / BUCKET_BYTES;
  g_tt.bucket_mask = g_tt.bucket_count - 1;
  g_tt.buckets = buckets;
  g_tt.age = 0;
  // slot_order[i] = i mod 7 turns a start past 6 back into a slot, e.g. start 127 plus 2 gives
  // slot 129 mod 7 = 3.
  for (int i = 0; i < int(sizeof g_tt.slot_order); ++i) g_tt.slot_order[i] = uint8_t(i % 7);
  // Until the first tt_new_search every age weighs 0, so stores replace by depth alone.
  std::memset(g_tt.age_priority, 0, sizeof g_tt.age_priority);
  return bytes == wanted;
}

bool tt_allocate_for_setting(int32_t hashsize) { return tt_allocate(hashsize > 0 ? uint32_t(hashsize) : 0); }

void tt_free() {
  release_buckets();
  g_tt.size_mb = 0;
  g_tt.byte_size = g_tt.bucket_count = g_tt.bucket_mask = 0;
}

void tt_new_search() {
  g_tt.age = uint8_t((g_tt.age + 1) % 64);
  // The age just after the current one, which is the oldest, gets weight 0, and the current age
  // gets 64 × 63.
  for (int i = 0; i < 64; ++i) g_tt.age_priority[(g_tt.age + 1 + i) % 64] = uint16_t(64 * i);
}

bool tt_probe(HashKey key, HashProbe& out) {
  Bucket& b = bucket_of(key);
  BucketImage image = read_bucket(b);
  int s = first_slot(key);
  for (int j = 0; j < SLOTS_PER_KEY; ++j) {
    int slot = g_tt.slot_order[s + j];
    HashEntry e = entry_at(image, slot);
    // The search ends at the first empty slot, because tt_store puts a key into the first empty
    // slot of its order.
    if (e.check == 0) return false;
    if ((e.check ^ e.data) == key.high) {
      out = HashProbe{e, &b, slot};
      return true;
    }
  }
  return false;
}

void tt_store(HashKey key, int score, int ply, Eighths depth, Bound bound, int move_index) {
  score = score_to_table(score, ply);
  // Lists longer than the 5-bit field are cut so the index never spills
  // into the bound bits; such a hash move is merely ordered first.
  uint32_t data = (uint32_t(score) & ((1u << SCORE_BITS) - 1)) |
                  (uint32_t(depth + 1) & DEPTH_MASK) << DEPTH_SHIFT |
                  (uint32_t(move_index) & MOVE_MASK) << MOVE_SHIFT | uint32_t(bound) << BOUND_SHIFT;
  Bucket& b = bucket_of(key);
  BucketImage image = read_bucket(b);
  int s = first_slot(key);
  int chosen = -1;
  int lowest = NO_PRIORITY;
  for (int j = 0; j < SLOTS_PER_KEY; ++j) {
    int slot = g_tt.slot_order[s + j];
    HashEntry e = entry_at(image, slot);
    if (e.check == 0) {
      chosen = slot;
      break;
    }
    if ((e.check ^ e.data) == key.high) {
      chosen = slot;
      // Storing again to a key keeps its pin.
      data |= e.data & PINNED_BIT;
      break;
    }
    int p = priority(e);
    if (p < lowest) {
      lowest = p;
      chosen = slot;
    }
  }
  // A non-empty slot always has a priority below NO_PRIORITY, so the loop always picks a slot.
  if (chosen < 0) chosen = g_tt.slot_order[s];  // unreachable: priorities stay below the bound
  write_entry(b, chosen, data, key, g_tt.age);
}

void tt_pin_in_place(HashKey key, const HashProbe& found) {
  // The bucket is read again because another thread may have overwritten the slot since the probe.
  HashEntry now = entry_at(read_bucket(*found.bucket), found.slot);
  if (holds(now, key)) write_entry(*found.bucket, found.slot, now.data | PINNED_BIT, key, g_tt.age);
}

void tt_pin(HashKey key, const HashEntry& saved) {
  Bucket& b = bucket_of(key);
  BucketImage image = read_bucket(b);
  int slot = find_slot(image, key);
  uint32_t data = slot >= 0 ? entry_at(image, slot).data : saved.data;
  // When the key is gone, the saved entry takes the place of the least valuable slot.
  if (slot < 0) slot = least_valuable_slot(image, key);
  write_entry(b, slot, data | PINNED_BIT, key, g_tt.age);
}

void tt_unpin(HashKey key) {
  Bucket& b = bucket_of(key);
  BucketImage image = read_bucket(b);
  int slot = find_slot(image, key);
  if (slot < 0) return;
  HashEntry e = entry_at(image, slot);
  // The entry keeps its own age rather than the current one, so unpinning does not make it look
  // new.
  write_entry(b, slot, e.data & ~PINNED_BIT, key, e.age);
}

}  // namespace qb
