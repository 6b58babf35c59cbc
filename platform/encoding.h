// Conversions between the viewer's code page 932 bytes and the host's UTF-8,
// done with glibc iconv. The viewer holds every text as code page 932; these
// are used only where text meets the screen or the host's file names.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Code page 932 to UTF-8. Every byte that does not start a valid character
// (or starts one that the text cuts short) becomes U+FFFD, and decoding goes
// on with the next byte.
std::string Cp932ToUtf8(std::string_view cp932);

// A host name (UTF-8) as the viewer shows it: each character that code page
// 932 lacks becomes "?", and bytes that are not valid UTF-8 pass unchanged.
std::string HostNameToCp932(std::string_view utf8);

// The reverse, for names the layer has not listed itself: a name that is
// valid code page 932 becomes UTF-8, anything else passes as its own bytes.
std::string Cp932ToHostName(std::string_view cp932);

// The order of the file list and the folder tree: code page 932 names with
// the single-byte letters a to z compared as A to Z (a double-byte
// character's second byte is never folded), ties broken by plain bytes.
bool Cp932NameLess(std::string_view a, std::string_view b);

}  // namespace platform
