// The texts the format readers write into the text pane, in code page 932.
#pragma once

// Labels of the three kinds of DOC file, and of the second road of the first.
inline constexpr char kWordCompoundLabel[] = "wd78 ";
inline constexpr char kWordPairsLabel[] = "wd67 ";
inline constexpr char kWordPlainLabel[] = "wd5 ";
inline constexpr char kWordRtfLabel[] = "wd6 ";

// " 圧縮されているファイル"
inline constexpr char kCompressedLabel[] = " \x88\xb3\x8f\x6b\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xe9\x83\x74\x83\x40\x83\x43\x83\x8b";
