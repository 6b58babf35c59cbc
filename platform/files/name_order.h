// The order of the file list and the folder tree, and a listing's names
// sorted into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The order of the file list and the folder tree: code page 932 names with
// the single-byte letters a to z compared as A to Z (a double-byte
// character's second byte is never folded), ties broken by plain bytes.
bool Cp932NameLess(std::string_view a, std::string_view b);

// Names gathered and given back in Cp932NameLess's order. Each name's sort
// key is the name with its single-byte letters folded: by key, then by the
// name's own bytes, is Cp932NameLess's order. Names and keys lie back to
// back in two buffers, and the keys are sorted by radix eight bytes at a
// time, so that names sharing a long beginning cost no more than others.
class SortedNames {
 public:
  // Room for `count` names of `bytes` in all.
  void Reserve(size_t count, size_t bytes);

  void Add(std::string_view name);

  // A name of single-byte characters only: every byte is folded.
  void AddSingleBytes(std::string_view name);

  // The names in order; the gathering starts again empty.
  std::vector<std::string> Take();

  // Where a name and its key lie in the buffers, and eight bytes of the key
  // from the depth being sorted by, the first most significant.
  struct Place {
    uint64_t head;
    uint32_t start, size;
  };

 private:
  // Appends the name, and as its key a copy of it to be folded there.
  char *Push(std::string_view name);

  std::string names_, keys_;
  std::vector<Place> order_;
};

}  // namespace platform
