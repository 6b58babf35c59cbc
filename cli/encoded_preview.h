// The text preview read in an encoding other than the pane's code page
// 932, as --encoding asks: the file's first 2000 bytes decoded, line ends
// as line breaks, control characters and undecodable bytes as ".".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text_decoding.h"

struct EncodingRequest {
  bool guess = false;  // --encoding=auto
  platform::TextEncoding encoding = platform::TextEncoding::kCp932;
  bool show = false;  // --show-encoding: the encoding in a first line
};

// Reads the value of --encoding: a name EncodingNamed knows, or "auto".
// False when it is neither.
bool ReadEncodingOption(const std::string &value, EncodingRequest &request);

// Whether the request may read the preview otherwise than the pane does,
// so that the view must be printed once it is done, by PrintViewIn.
bool ReadsOtherwise(const EncodingRequest &request);

// Prints the view that the single-file view left in the pane (its lines
// `paneLines`, code page 932). Where the view is the text preview and the
// encoding asked for is another than cp932, or the one guessed is any but
// a guess too short to tell: the path and the blank line as the pane has
// them, through printPane, then the file's first 2000 bytes read in that
// encoding, each line through printUtf8. Else the pane's lines, through
// printPane. A guess is named on stderr for
// `given`, or with request.show in a first line, as is the encoding asked
// for with request.show.
void PrintViewIn(const EncodingRequest &request, const std::string &given,
                 const std::vector<std::string_view> &paneLines, const std::function<void(std::string_view)> &printPane,
                 const std::function<void(std::string_view)> &printUtf8);
