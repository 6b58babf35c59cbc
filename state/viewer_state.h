// The viewer state: every value the viewer's routines share. The routines
// take no arguments; one puts a value here and the next takes it from here.
// Texts are code page 932 bytes.
//
// The order of the declarations is the order of the definitions in
// viewer_state.cpp, one translation unit: the texts are created in this
// order before start-up runs and destroyed in the reverse order after the
// message loop has ended. Keep the two in step; a variable moved here moves
// there too.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files/file_streams.h"

class TForm1;

// A text of at most four bytes, held in place: the rows of the code table.
// Its empty value is all zero bytes, so the table's 16,000 texts are ready
// at start without any work (a program that never fills them never touches
// their memory). A longer text assigned to it keeps its first four bytes.
class ShortText {
 public:
  static constexpr size_t kCapacity = 4;
  constexpr ShortText() : bytes_{}, size_(0) {}
  ShortText &operator=(std::string_view text) {
    size_ = static_cast<unsigned char>(text.size() < kCapacity ? text.size() : kCapacity);
    std::memcpy(bytes_, text.data(), size_);
    return *this;
  }
  operator std::string_view() const { return {bytes_, size_}; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  friend bool operator==(const ShortText &a, std::string_view b) { return std::string_view(a) == b; }

 private:
  char bytes_[kCapacity];
  unsigned char size_;
};

constexpr int kCodeTableRows = 8000;
constexpr int kDocBufferBytes = 4000;

extern TReadStream *CurrentFile;                  // the stream being read, or null
extern std::string FilePath;                      // folder, "\", file name
extern std::string WorkText;                      // an ending under test, then the text for the pane
extern std::string FolderPath;                    // the folder being worked on
extern std::string LastDrive;                     // one letter: the last drive known ready
extern ShortText UnicodeCodes[kCodeTableRows];    // code table, first column
extern ShortText SjisCodes[kCodeTableRows];       // code table, second column
extern std::string HexDigit;                      // one hexadecimal digit
extern std::string HexCode;                       // four hexadecimal digits
extern int DriveProbe;                            // 0 when the drive probe found an entry
extern int ViewShown;                             // 1 once anything was viewed or listed
extern int DocDone;                               // 1 when the Word reader showed the file
extern int TableIndex;                            // row of the code-table search
extern int RtfPos;                                // read position of the RTF extractor
extern unsigned char DocBuffer[kDocBufferBytes];  // the document readers' buffer
extern unsigned char CodeHigh;                    // high byte in, lead byte out
extern unsigned char CodeLow;                     // low byte in, trail byte out
extern unsigned char Nibble;                      // a 4-bit value
extern TForm1 *Form1;                             // the main window
