// The file list's order: a folder's names sorted by the listing's radix sort
// (SortedNames) against std::sort over the same precomputed keys, from the
// names as a folder's reading gives them (in no order) to the sorted list.
// Folders of 10,000 and 100,000 names such as cameras, downloads and
// offices leave, in ASCII and in Japanese. Both must give the order
// Cp932NameLess gives; a difference fails the run. The radix sort is kept
// only while it beats std::sort by a quarter at least.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/files/name_order.h"
#include "platform/text/cp932.h"
#include "platform/text/encoding.h"
#include "tests/bench/ratio.h"

namespace {

bool checkFailed = false;

// A name made from a pattern: "#" stands for a digit.
using Pattern = const char *;

// Names of an ordinary folder of ASCII names.
constexpr Pattern kAscii[] = {
    "IMG_####.JPG",
    "DSC#####.JPG",
    "IMG_2023####_######.jpg",
    "Screenshot from 2023-##-## ##-##-##.png",
    "report-###.pdf",
    "Report_##_final.docx",
    "invoice_######.pdf",
    "track##.mp3",
    "backup-2023-##-##.tar.gz",
    "New Document (###).txt",
    "notes_####.txt",
    "data####.csv",
    "setup-#.#.##-amd64.deb",
    "a_very_long_common_beginning_of_a_name_####.log",
};

// Names of an office's folder in Japan, written in UTF-8 here.
constexpr Pattern kJapanese[] = {
    "写真_####.jpg",
    "資料###.xls",
    "議事録_2023年##月##日.doc",
    "見積書_#####.pdf",
    "新しいフォルダー (###)",
    "スクリーンショット 2023-##-## ######.png",
    "請求書No#####.pdf",
    "会議メモ####.txt",
    "ファイル####.dat",
    "第###回_報告書.docx",
    "ｶﾀｶﾅ_####.txt",
    "IMG_####.JPG",
    "report-###.pdf",
};

// `count` distinct names from the patterns, in code page 932, in a random
// order, as a folder's reading gives them.
std::vector<std::string> FolderNames(size_t count, bool japanese, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> patterns;
  for (Pattern pattern : japanese ? std::vector<Pattern>(std::begin(kJapanese), std::end(kJapanese))
                                  : std::vector<Pattern>(std::begin(kAscii), std::end(kAscii))) {
    std::string cp932;
    if (!platform::Utf8ToCp932Exact(pattern, cp932)) std::abort();
    patterns.push_back(cp932);
  }
  std::unordered_set<std::string> seen;
  std::vector<std::string> names;
  while (names.size() < count) {
    std::string name = patterns[random() % patterns.size()];
    for (char &c : name)
      if (c == '#') c = static_cast<char>('0' + random() % 10);
    if (seen.insert(name).second) names.push_back(name);
  }
  return names;
}

// Adds a name as the listing does: a plain ASCII name folded byte for byte.
void Add(platform::SortedNames &sorted, std::string_view name) {
  bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
  ascii ? sorted.AddSingleBytes(name) : sorted.Add(name);
}

std::vector<std::string> ByRadix(const std::vector<std::string> &names, size_t bytes) {
  platform::SortedNames sorted;
  sorted.Reserve(names.size(), bytes);
  for (const std::string &name : names) Add(sorted, name);
  return sorted.Take();
}

// The same keys, made the same way, and std::sort over them.
std::vector<std::string> ByStdSort(const std::vector<std::string> &names, size_t bytes) {
  struct Place {
    uint32_t start, size;
  };
  std::string all, keys;
  all.reserve(bytes), keys.reserve(bytes);
  std::vector<Place> order;
  order.reserve(names.size());
  for (const std::string &name : names) {
    uint32_t start = static_cast<uint32_t>(all.size());
    all += name, keys += name;
    for (size_t at = 0; at < name.size(); at += cp932::CharLength(name, at))
      keys[start + at] = cp932::AsciiUpper(name[at]);
    order.push_back({start, static_cast<uint32_t>(name.size())});
  }
  auto key = [&keys](const Place &p) { return std::string_view(keys).substr(p.start, p.size); };
  auto name = [&all](const Place &p) { return std::string_view(all).substr(p.start, p.size); };
  std::sort(order.begin(), order.end(), [&](const Place &a, const Place &b) {
    int byKey = key(a).compare(key(b));
    return byKey != 0 ? byKey < 0 : name(a) < name(b);
  });
  std::vector<std::string> sorted;
  sorted.reserve(order.size());
  for (const Place &p : order) sorted.emplace_back(name(p));
  return sorted;
}

using Sorter = std::vector<std::string> (*)(const std::vector<std::string> &, size_t);

void Sort(benchmark::State &state, const std::vector<std::string> *names, Sorter sorter) {
  size_t bytes = 0;
  for (const std::string &name : *names) bytes += name.size();
  for (auto _ : state) benchmark::DoNotOptimize(sorter(*names, bytes));
}

}  // namespace

int main(int argc, char **argv) {
  struct Folder {
    std::string label;
    std::vector<std::string> names;
  };
  std::vector<Folder> folders;
  for (bool japanese : {false, true})
    for (size_t count : {10000, 100000})
      folders.push_back({std::string(japanese ? "Japanese" : "Ascii") + std::to_string(count / 1000) + "k",
                         FolderNames(count, japanese, static_cast<unsigned>(count) + japanese)});

  std::vector<bench::Pair> pairs;
  for (const Folder &folder : folders) {
    std::vector<std::string> expected = folder.names;
    std::stable_sort(expected.begin(), expected.end(), platform::Cp932NameLess);
    size_t bytes = 0;
    for (const std::string &name : folder.names) bytes += name.size();
    if (ByRadix(folder.names, bytes) != expected || ByStdSort(folder.names, bytes) != expected) {
      std::fprintf(stderr, "name_order_bench: %s is not sorted in Cp932NameLess's order\n", folder.label.c_str());
      checkFailed = true;
    }
    const std::string radix = "Radix" + folder.label, stdSort = "StdSort" + folder.label;
    benchmark::RegisterBenchmark(radix.c_str(), Sort, &folder.names, ByRadix)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(stdSort.c_str(), Sort, &folder.names, ByStdSort)->Unit(benchmark::kMillisecond);
    pairs.push_back({radix, stdSort, 0.75});
  }
  int status = bench::RunAndReport(argc, argv, pairs);
  return status | (checkFailed ? 1 : 0);
}
