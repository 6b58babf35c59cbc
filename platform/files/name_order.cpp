// The file list's order, and the radix sort that puts a listing's names in
// it.
#include "platform/files/name_order.h"

#include <algorithm>
#include <cstring>

#include "platform/text/cp932.h"

namespace platform {
namespace {

using Place = SortedNames::Place;

// Sorts the places of names and keys that lie in two buffers: by radix on
// eight bytes of the key at a time, a range whose keys tie on them deeper,
// until keys end; equal keys go by their names' own bytes.
class RadixSort {
 public:
  RadixSort(const std::string &names, const std::string &keys, std::vector<Place> &order)
      : names_(names), keys_(keys), order_(order), moved_(order.size()) {}

  void Sort() { SortRange(0, order_.size(), 0); }

 private:
  // Ranges this short are sorted by comparing.
  static constexpr size_t kShortRange = 48;

  std::string_view Key(const Place &place) const { return std::string_view(keys_).substr(place.start, place.size); }
  std::string_view Name(const Place &place) const { return std::string_view(names_).substr(place.start, place.size); }

  // Eight bytes of a key from `depth` on, as one number; past the key's end
  // 00, which no name holds, so that a shorter key comes first.
  uint64_t HeadAt(const Place &place, size_t depth) const {
    const char *key = keys_.data() + place.start;
    uint64_t head = 0;
    if (depth + 8 <= place.size) {
      std::memcpy(&head, key + depth, 8);
      return __builtin_bswap64(head);  // the first byte the most significant
    }
    for (size_t at = depth; at < depth + 8; at++)
      head = head << 8 | (at < place.size ? static_cast<unsigned char>(key[at]) : 0);
    return head;
  }

  // Sorts order_[first, last), whose keys share their first `depth` bytes:
  // by radix on the next eight bytes, then each run that ties on them
  // deeper, until keys end; equal keys go by their names' own bytes.
  void SortRange(size_t first, size_t last, size_t depth) {
    auto begin = order_.begin() + static_cast<ptrdiff_t>(first), end = order_.begin() + static_cast<ptrdiff_t>(last);
    if (last - first <= kShortRange) {
      std::sort(begin, end, [this, depth](const Place &a, const Place &b) {
        int byKey = Key(a).substr(depth).compare(Key(b).substr(depth));
        return byKey != 0 ? byKey < 0 : Name(a) < Name(b);
      });
      return;
    }
    for (auto place = begin; place != end; ++place) place->head = HeadAt(*place, depth);
    RadixByHead(first, last);
    for (size_t run = first; run < last;) {
      size_t next = run + 1;
      bool longer = order_[run].size > depth + 8;
      while (next < last && order_[next].head == order_[run].head) longer |= order_[next++].size > depth + 8;
      if (next - run > 1) {
        if (longer) {
          SortRange(run, next, depth + 8);
        } else {  // the same key throughout
          std::sort(order_.begin() + static_cast<ptrdiff_t>(run), order_.begin() + static_cast<ptrdiff_t>(next),
                    [this](const Place &a, const Place &b) { return Name(a) < Name(b); });
        }
      }
      run = next;
    }
  }

  // Stable radix sort of order_[first, last) by the head, a byte at a time
  // from the last; a byte every head there shares takes no pass.
  void RadixByHead(size_t first, size_t last) {
    size_t count = last - first;
    Place *from = order_.data() + first, *to = moved_.data() + first;
    bool inOrder = true;  // the range is in order_, not in moved_
    for (int shift = 0; shift < 64; shift += 8) {
      size_t counts[257] = {};
      for (size_t i = 0; i < count; i++) counts[((from[i].head >> shift) & 0xFF) + 1]++;
      if (std::find(counts + 1, counts + 257, count) != counts + 257) continue;
      for (int byte = 0; byte < 256; byte++) counts[byte + 1] += counts[byte];
      for (size_t i = 0; i < count; i++) to[counts[(from[i].head >> shift) & 0xFF]++] = from[i];
      std::swap(from, to);
      inOrder = !inOrder;
    }
    if (!inOrder) std::copy(from, from + count, order_.data() + first);
  }

  const std::string &names_, &keys_;
  std::vector<Place> &order_;
  std::vector<Place> moved_;
};

}  // namespace

bool Cp932NameLess(std::string_view a, std::string_view b) {
  int folded = cp932::CompareFolded(a, b);
  if (folded != 0) return folded < 0;
  return a < b;
}

void SortedNames::Reserve(size_t count, size_t bytes) {
  names_.reserve(bytes), keys_.reserve(bytes);
  order_.reserve(count);
}

void SortedNames::Add(std::string_view name) {
  char *key = Push(name);
  for (size_t at = 0; at < name.size(); at += cp932::CharLength(name, at)) key[at] = cp932::AsciiUpper(name[at]);
}

void SortedNames::AddSingleBytes(std::string_view name) {
  char *key = Push(name);
  for (size_t at = 0; at < name.size(); at++) key[at] = cp932::AsciiUpper(name[at]);
}

std::vector<std::string> SortedNames::Take() {
  RadixSort(names_, keys_, order_).Sort();
  std::vector<std::string> sorted;
  sorted.reserve(order_.size());
  // The names are read in sorted order, which is not the order they lie
  // in: each is fetched some rows ahead.
  constexpr size_t kAhead = 16;
  for (size_t i = 0; i < order_.size(); i++) {
    if (i + kAhead < order_.size()) __builtin_prefetch(names_.data() + order_[i + kAhead].start);
    sorted.emplace_back(std::string_view(names_).substr(order_[i].start, order_[i].size));
  }
  *this = SortedNames();
  return sorted;
}

char *SortedNames::Push(std::string_view name) {
  uint32_t start = static_cast<uint32_t>(names_.size());
  names_ += name;
  keys_ += name;
  order_.push_back({0, start, static_cast<uint32_t>(name.size())});
  return keys_.data() + start;
}

}  // namespace platform
