// The texts the system writes into the text pane, in code page 932.
#pragma once

// Each text stands on one line as its bytes, its Japanese beside it.
// clang-format off

// "このファイルは開けません。"
inline constexpr char kRefusal[] = "\x82\xb1\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcd\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x81\x42";
// "　　音を鳴らしています。"
inline constexpr char kSoundNotice[] = "\x81\x40\x81\x40\x89\xb9\x82\xf0\x96\xc2\x82\xe7\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x42";
// " フォルダー"
inline constexpr char kFolderSuffix[] = " \x83\x74\x83\x48\x83\x8b\x83\x5f\x81\x5b";
// "カレントディレクトリー = "
inline constexpr char kCurrentFolderLabel[] = "\x83\x4a\x83\x8c\x83\x93\x83\x67\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67\x83\x8a\x81\x5b = ";

// Labels of the three kinds of DOC file, and of the second road of the first.
inline constexpr char kWordCompoundLabel[] = "wd78 ";
inline constexpr char kWordPairsLabel[] = "wd67 ";
inline constexpr char kWordPlainLabel[] = "wd5 ";
inline constexpr char kWordRtfLabel[] = "wd6 ";

// " 圧縮されているファイル"
inline constexpr char kCompressedLabel[] = " \x88\xb3\x8f\x6b\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xe9\x83\x74\x83\x40\x83\x43\x83\x8b";
// clang-format on
