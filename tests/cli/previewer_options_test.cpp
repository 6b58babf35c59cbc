// peramiru-cat's options for terminals and file managers: the preview read
// in another encoding or a guessed one, lines cut at a count of columns,
// and pictures drawn as libchafa draws the same pixels.
#include <chafa.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/components/image.h"
#include "platform/text/encoding.h"
#include "platform/text/terminal_width.h"
#include "platform/win/error.h"
#include "tests/support/cat_runner.h"
#include "tests/support/test_support.h"

using namespace testing_support;
using robustness::CatResult;
using robustness::RunCat;

namespace {

const std::string kEncodings = FixturesDir() + "/encodings";
const std::string kPictures = FixturesDir() + "/cli";

// The environment's settings that choose how a picture is drawn, taken out
// so that a case sets its own.
const std::vector<std::string> kNoTerminal = {
    "TERM",         "COLORTERM", "KITTY_WINDOW_ID", "TERM_PROGRAM", "TMUX",        "LF_LEVEL",     "lf_sixel",
    "RANGER_LEVEL", "VIFM",      "MYVIFMRC",        "YAZI_LEVEL",   "VTE_VERSION", "WEZTERM_PANE", "KONSOLE_VERSION"};

// peramiru-cat in `folder` (drive C), with `env` over an environment that
// names no terminal, in a session of its own: no controlling terminal
// tells it a size.
CatResult Cat(const std::vector<std::string> &args, const std::string &folder,
              const std::vector<std::string> &env = {}) {
  std::vector<std::string> all = kNoTerminal;
  all.insert(all.end(), env.begin(), env.end());
  return RunCat(args, folder, folder, {"setsid", "-w"}, all);
}

std::vector<std::string> Lines(const std::string &out) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = out.find('\n', start)) != std::string::npos; start = at + 1)
    lines.push_back(out.substr(start, at - start));
  if (start < out.size()) lines.push_back(out.substr(start));
  return lines;
}

std::vector<std::string> SourceLines() { return Lines(ReadFile(kEncodings + "/rashomon.utf8.txt")); }

// Each encoding asked for by name reads the file's first 2000 bytes in it:
// the path and the blank line as the pane has them, then the text's lines.
TEST(PreviewerOptions, AnEncodingReadsTheTextInIt) {
  const std::pair<const char *, const char *> files[] = {{"rashomon.euc-jp.txt", "euc-jp"},
                                                         {"rashomon.iso-2022-jp.txt", "iso-2022-jp"},
                                                         {"rashomon.utf8.txt", "utf-8"},
                                                         {"rashomon.utf16-bom.txt", "utf-16"},
                                                         {"rashomon.utf16be.txt", "UTF-16"}};
  std::vector<std::string> source = SourceLines();
  for (const auto &[file, encoding] : files) {
    SCOPED_TRACE(file);
    CatResult r = Cat({std::string("--encoding=") + encoding, file}, kEncodings);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_GT(lines.size(), 12u);
    EXPECT_EQ(lines[0], std::string("C:\\") + file);
    EXPECT_EQ(lines[1], " ");
    for (size_t i = 2; i < 12; i++) EXPECT_EQ(lines[i], source[i - 2]);
  }
}

// auto names its guess on stderr, or with --show-encoding in a first line;
// a guess of code page 932 reads LF alone as a line break too; a text too
// short to tell is the pane's view, as without the option.
TEST(PreviewerOptions, AutoNamesItsGuessAndFallsBackToThePane) {
  CatResult guessed = Cat({"--encoding=auto", "rashomon.euc-jp.txt"}, kEncodings);
  ASSERT_EQ(guessed.exitCode, 0) << guessed.err;
  EXPECT_EQ(guessed.err, "peramiru-cat: rashomon.euc-jp.txt: encoding euc-jp (sure)\n");
  CatResult shown = Cat({"--encoding=auto", "--show-encoding", "rashomon.euc-jp.txt"}, kEncodings);
  EXPECT_EQ(shown.err, "");
  EXPECT_EQ(shown.out, "encoding: euc-jp (sure)\n" + guessed.out);

  TempDir dir;
  dir.Write("unix-sjis.txt", "\x97\x85\x90\xb6\x96\xe5\n\x88\xbd\x93\xfa\x82\xcc\x95\xe9\x95\xfb\x82\xcc\x8e\x96\n");
  CatResult sjis = Cat({"--encoding=auto", "unix-sjis.txt"}, dir.path());
  EXPECT_EQ(sjis.out, "C:\\unix-sjis.txt\n \n羅生門\n或日の暮方の事\n");
  EXPECT_EQ(sjis.err, "peramiru-cat: unix-sjis.txt: encoding cp932 (sure)\n");

  dir.Write("one.txt", "\xe3\x81\x82");  // あ in UTF-8: cp932 reads it as well
  CatResult pane = Cat({"one.txt"}, dir.path());
  CatResult tooShort = Cat({"--encoding=auto", "one.txt"}, dir.path());
  EXPECT_EQ(tooShort.out, pane.out);
  EXPECT_EQ(tooShort.err, "peramiru-cat: one.txt: encoding cp932 (too short to tell)\n");
  EXPECT_EQ(Cat({"--encoding=cp932", "one.txt"}, dir.path()).out, pane.out);
}

// Views that are no text preview are printed as the pane holds them,
// whatever the encoding: an SWP file's refusal, an LZH listing, a sound.
TEST(PreviewerOptions, OtherViewsAreThePanes) {
  TempDir dir;
  dir.Write("locked.swp", "\xa4\xa2");
  dir.Write("notes.DOC", "\xa4\xa2\xa4\xa4");  // no kind the Word reader knows: a preview
  for (const char *file : {"locked.swp", "notes.DOC"}) {
    SCOPED_TRACE(file);
    CatResult pane = Cat({file}, dir.path());
    CatResult decoded = Cat({"--encoding=euc-jp", file}, dir.path());
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    std::string expected = std::string(file) == "notes.DOC" ? "C:\\notes.DOC\n \nあい\n" : pane.out;
    EXPECT_EQ(decoded.out, expected);
  }
}

// The display width of a line, as the cut counts it.
size_t Columns(const std::string &line) {
  size_t columns = 0;
  const auto *p = reinterpret_cast<const unsigned char *>(line.data()), *end = p + line.size();
  while (p < end) {
    size_t length = platform::Utf8SequenceLength(p, end);
    EXPECT_GT(length, 0u) << "a character split: " << line;
    if (length == 0) return columns + 1000;
    char32_t c = length == 1 ? *p : *p & (0x7F >> length);
    for (size_t i = 1; i < length; i++) c = c << 6 | (p[i] & 0x3F);
    columns += static_cast<size_t>(platform::CharacterColumns(c));
    p += length;
  }
  return columns;
}

// In a previewer's box and with --width, each line fits the columns (a
// wide character that would reach past is left out), the height bounds
// the lines; --raw is the pane's bytes, never cut.
TEST(PreviewerOptions, LinesAreCutToTheBox) {
  for (const std::vector<std::string> &args :
       std::vector<std::vector<std::string>>{{"--encoding=utf-8", "rashomon.utf8.txt", "21", "8"},
                                             {"rashomon.cp932.txt", "21", "8", "0", "1"},
                                             {"--width=21", "rashomon.cp932.txt"},
                                             {"--width", "21", "--encoding=auto", "rashomon.utf16be.txt"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    CatResult r = Cat(args, kEncodings);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    if (args.size() > 2 && args[2] == "8") {
      EXPECT_EQ(lines.size(), 8u);
    }
    for (const std::string &line : lines) EXPECT_LE(Columns(line), 21u) << line;
    // "　或日の暮方の事である" is 22 columns: its last kana is left out.
    EXPECT_NE(r.out.find("\n\u3000或日の暮方の事であ\n"), std::string::npos) << r.out;
  }
  CatResult raw = Cat({"--raw", "rashomon.cp932.txt", "21", "8"}, kEncodings);
  CatResult whole = Cat({"--raw", "rashomon.cp932.txt"}, kEncodings);
  EXPECT_EQ(raw.out, whole.out.substr(0, raw.out.size()));
  EXPECT_NE(raw.out.find("\x88\xea\x90\x6c\x82\xcc\x89\xba\x90\x6c"), std::string::npos);  // 一人の下人, past 21
}

TEST(PreviewerOptions, WrongOptionsAreUsageErrors) {
  const std::vector<std::string> wrong[] = {
      {"--encoding=latin1", "rashomon.utf8.txt"},
      {"--encoding", "rashomon.utf8.txt"},  // the file taken for the encoding, then no file
      {"--picture=ascii", "rashomon.utf8.txt"},
      {"--width=-3", "rashomon.utf8.txt"},
      {"--width=wide", "rashomon.utf8.txt"},
      {"--raw", "--encoding=utf-8", "rashomon.utf8.txt"},
      {"--raw", "--width=10", "rashomon.utf8.txt"},
      {"--raw", "--picture=kitty", "rashomon.utf8.txt"},
      {"--lines", "--encoding=auto"},
      {"--lines", "--picture=symbols"},
  };
  for (const std::vector<std::string> &args : wrong) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    CatResult r = Cat(args, kEncodings);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: peramiru-cat"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Cat({"--lines", "--width=30", "--raw"}, kEncodings).exitCode, 2);
  EXPECT_EQ(Cat({"--lines", "--width=30"}, kEncodings).exitCode, 0);
}

// A picture as libchafa draws its pixels itself: the picture loader's
// pixels on a canvas of `columns` x `rows` cells of 10 x 20 pixels, in the
// settings the terminal picture module documents, on one thread (sixels
// come out otherwise on other counts of threads: peramiru-cat is run with
// PERAMIRU_THREADS=0).
std::string LibraryDrawing(const TPicture &picture, ChafaPixelMode pixels, ChafaCanvasMode colours, int columns,
                           int rows, const char *term) {
  chafa_set_n_threads(1);
  ChafaCanvasConfig *config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, columns, rows);
  chafa_canvas_config_set_cell_geometry(config, 10, 20);
  chafa_canvas_config_set_pixel_mode(config, pixels);
  chafa_canvas_config_set_canvas_mode(config, colours);
  ChafaSymbolMap *symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(
      symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER | CHAFA_SYMBOL_TAG_SPACE));
  chafa_symbol_map_remove_by_tags(symbols,
                                  static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_INVERTED));
  chafa_canvas_config_set_symbol_map(config, symbols);
  chafa_canvas_config_set_optimizations(config, CHAFA_OPTIMIZATION_REUSE_ATTRIBUTES);
  ChafaCanvas *canvas = chafa_canvas_new(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_BGRA8_PREMULTIPLIED,
                               reinterpret_cast<const guint8 *>(picture.Pixels.data()), picture.Width, picture.Height,
                               picture.Width * 4);
  std::string termVariable = std::string("TERM=") + term;
  gchar *environment[] = {termVariable.data(), nullptr};
  ChafaTermDb *db = chafa_term_db_get_default();
  ChafaTermInfo *terminal = chafa_term_db_detect(db, environment), *fallback = chafa_term_db_get_fallback_info(db);
  chafa_term_info_supplement(terminal, fallback);
  GString *drawn = chafa_canvas_print(canvas, terminal);
  std::string out(drawn->str, drawn->len);
  g_string_free(drawn, TRUE);
  chafa_term_info_unref(fallback);
  chafa_term_info_unref(terminal);
  chafa_canvas_unref(canvas);
  chafa_symbol_map_unref(symbols);
  chafa_canvas_config_unref(config);
  return out + (pixels == CHAFA_PIXEL_MODE_SYMBOLS ? "\x1b[0m\n" : "\n");
}

TPicture Loaded(const std::string &name) {
  ScopedDrives drives("C=" + kPictures);
  TImage image(nullptr);
  image.LoadFromFile("C:\\" + name);
  return image.Picture;
}

// Each protocol asked for by name, in a box of 40 x 12 cells: the symbols
// fill its width with the picture's shape kept (127 x 64 pixels at cells
// twice as high as wide: 40 x 10), the pixel modes show it at its own size
// (13 x 3 cells of 10 x 20 pixels).
TEST(PreviewerOptions, PicturesAreDrawnAsTheLibraryDrawsThem) {
  TPicture picture = Loaded("pal1.bmp");
  ASSERT_EQ(picture.Width, 127);
  const struct {
    const char *protocol;
    ChafaPixelMode pixels;
    ChafaCanvasMode colours;
    int columns, rows;
  } cases[] = {{"symbols", CHAFA_PIXEL_MODE_SYMBOLS, CHAFA_CANVAS_MODE_TRUECOLOR, 40, 10},
               {"kitty", CHAFA_PIXEL_MODE_KITTY, CHAFA_CANVAS_MODE_TRUECOLOR, 13, 3},
               {"sixel", CHAFA_PIXEL_MODE_SIXELS, CHAFA_CANVAS_MODE_TRUECOLOR, 13, 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.protocol);
    CatResult r = Cat({std::string("--picture=") + c.protocol, "pal1.bmp", "40", "12"}, kPictures,
                      {"TERM=xterm-256color", "PERAMIRU_THREADS=0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, LibraryDrawing(picture, c.pixels, c.colours, c.columns, c.rows, "xterm-256color"));
  }
  // Without WIDTH and HEIGHT and with no terminal to ask, 80 x 24 cells;
  // without --picture, nothing.
  CatResult plain = Cat({"--picture=symbols", "pal1.bmp"}, kPictures, {"TERM=xterm-256color", "PERAMIRU_THREADS=0"});
  EXPECT_EQ(plain.out,
            LibraryDrawing(picture, CHAFA_PIXEL_MODE_SYMBOLS, CHAFA_CANVAS_MODE_TRUECOLOR, 80, 20, "xterm-256color"));
  EXPECT_EQ(Cat({"pal1.bmp"}, kPictures, {"TERM=xterm-256color"}).out, "");
  EXPECT_EQ(Cat({"--picture=none", "pal1.bmp", "40", "12"}, kPictures, {"TERM=xterm-256color"}).out, "");
}

// A picture of 2 x 2 cells' pixels exactly, in kitty's protocol, is sent
// as its own pixels: red, green, blue and white quarters, as RGBA.
TEST(PreviewerOptions, KittyGetsThePicturesOwnPixels) {
  CatResult r = Cat({"--picture=kitty", "quadrants.bmp", "40", "12"}, kPictures, {"TERM=xterm-256color"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.out.rfind("\x1b_Ga=T,f=32,s=20,v=40,c=2,r=2", 0), 0u) << r.out.substr(0, 60);
  // The payload: base64 chunks, each between ';' and ESC '\'.
  std::string base64;
  for (size_t at = r.out.find(';'); at != std::string::npos; at = r.out.find(';', at + 1)) {
    size_t end = r.out.find("\x1b\\", at);
    base64 += r.out.substr(at + 1, end - at - 1);
    at = end;
  }
  gsize length = 0;
  guchar *rgba = g_base64_decode(base64.c_str(), &length);
  ASSERT_EQ(length, 20u * 40u * 4u);
  auto at = [&](int x, int y) {
    const guchar *p = rgba + (y * 20 + x) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(at(2, 5), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(at(17, 5), (std::vector<int>{0, 255, 0, 255}));
  EXPECT_EQ(at(2, 35), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_EQ(at(17, 35), (std::vector<int>{255, 255, 255, 255}));
  g_free(rgba);
}

// auto picks from the terminal and from the file manager that reads the
// output.
TEST(PreviewerOptions, AutoPicksWhatTheTerminalShows) {
  const struct {
    std::vector<std::string> env;
    const char *starts;  // kitty's or the sixels' introducer, or symbols' colours
  } cases[] = {
      {{"TERM=xterm-kitty"}, "\x1b_G"},
      {{"TERM=xterm-256color", "KITTY_WINDOW_ID=1"}, "\x1b_G"},
      {{"TERM=xterm-ghostty"}, "\x1b_G"},
      {{"TERM=foot"}, "\x1bP"},
      {{"TERM=mlterm"}, "\x1bP"},
      {{"TERM=xterm-256color"}, "\x1b[0m\x1b[38;2;"},
      {{"TERM=xterm-kitty", "TMUX=/tmp/tmux-0/default,1,0"}, "\x1b[0m"},
      {{"TERM=screen-256color"}, "\x1b[0m"},
      {{"TERM=foot", "LF_LEVEL=1"}, "\x1b[0m\x1b[38;5;"},
      {{"TERM=xterm-256color", "LF_LEVEL=1", "lf_sixel=true"}, "\x1bP"},
      {{"TERM=xterm-kitty", "RANGER_LEVEL=1"}, "\x1b[0m\x1b[38;5;"},
      {{"TERM=xterm-kitty", "MYVIFMRC=/root/.config/vifm/vifmrc"}, "\x1b[0m\x1b[38;5;"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.env.back());
    CatResult r = Cat({"pal1.bmp", "40", "12", "0", "0"}, kPictures, c.env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << r.out.substr(0, 30);
  }
}

// A picture the loader refuses: its message, as the window's box shows it,
// on stderr, and exit status 1, whatever the protocol.
TEST(PreviewerOptions, APictureThatDoesNotDecodeIsTheLoadersError) {
  TempDir dir;
  dir.Write("broken.bmp", "BM\x10\0\0\0broken");
  std::string message;
  {
    ScopedDrives drives("C=" + dir.path());
    TImage image(nullptr);
    try {
      image.LoadFromFile("C:\\broken.bmp");
    } catch (const EPlatformError &e) {
      message = platform::Cp932ToUtf8(e.what());
    }
  }
  ASSERT_FALSE(message.empty());
  for (const char *protocol : {"--picture=auto", "--picture=symbols", "--picture=kitty"}) {
    CatResult r = Cat({protocol, "broken.bmp", "40", "12"}, dir.path(), {"TERM=xterm-256color"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "peramiru-cat: broken.bmp: " + message + "\n");
  }
}

}  // namespace
