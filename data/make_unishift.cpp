// Writes the code table "unishift.csv" from glibc iconv's CP932 table: one
// 14-byte record per Unicode code unit from U+0100 to U+FFFF (private-use
// area and surrogates left out) whose code page 932 form is two bytes, in
// Unicode order: "UUUU,SSSS,", the character's own two bytes, CR LF.
//
//   make_unishift OUTPUT     (OUTPUT "-" writes to standard output)
//
// Fails when a record would fall past row 7900, the last row the viewer
// searches.
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "readers/code_table.h"

namespace {

constexpr unsigned kFirstUnit = 0x0100;
constexpr unsigned kLastUnit = 0xFFFF;
constexpr unsigned kPrivateFirst = 0xE000, kPrivateLast = 0xF8FF;
constexpr unsigned kSurrogateFirst = 0xD800, kSurrogateLast = 0xDFFF;
constexpr int kRecordBytes = kCodeTableRecordBytes;

// The code page 932 bytes of one code unit, empty when iconv has none.
std::string ToCp932(iconv_t cd, unsigned unit) {
  char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};  // UTF-16LE
  char out[8];
  char *inPtr = in, *outPtr = out;
  size_t inLeft = sizeof in, outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return {};
  return std::string(out, outPtr);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  iconv_t cd = iconv_open("CP932", "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::perror("iconv_open CP932");
    return 1;
  }
  std::string table;
  int rows = 0;
  for (unsigned unit = kFirstUnit; unit <= kLastUnit; unit++) {
    if (unit >= kPrivateFirst && unit <= kPrivateLast) continue;
    if (unit >= kSurrogateFirst && unit <= kSurrogateLast) continue;
    std::string sjis = ToCp932(cd, unit);
    if (sjis.size() != 2) continue;
    char record[kRecordBytes + 1];
    std::snprintf(record, sizeof record, "%04X,%02X%02X,", unit, static_cast<unsigned char>(sjis[0]),
                  static_cast<unsigned char>(sjis[1]));
    table.append(record, 10);
    table += sjis;
    table += "\r\n";
    rows++;
  }
  iconv_close(cd);
  if (rows - 1 > kLastSearchedRow) {
    std::fprintf(stderr, "%d records: rows past %d would never be searched\n", rows, kLastSearchedRow);
    return 1;
  }
  bool toStdout = std::strcmp(argv[1], "-") == 0;
  FILE *out = toStdout ? stdout : std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fwrite(table.data(), 1, table.size(), out) == table.size();
  if (!toStdout) ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
