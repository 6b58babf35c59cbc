// The terminal picture module: libchafa draws the pixels it is given as
// kitty graphics, sixels or coloured block symbols, for the terminal that
// the environment names.
#include <chafa.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/host/terminal_picture_module.h"

namespace {

const char *Value(const char *const *environment, const char *name) {
  size_t length = std::strlen(name);
  for (const char *const *entry = environment; entry && *entry; entry++)
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') return *entry + length + 1;
  return nullptr;
}

bool Is(const char *value, const char *text) { return value && std::strcmp(value, text) == 0; }
bool StartsWith(const char *value, const char *text) {
  return value && std::strncmp(value, text, std::strlen(text)) == 0;
}

// Whether a file manager that shows its previewer's output as text runs
// the program: ranger, vifm, yazi (its piper previewer), each known by the
// variable it sets for the programs it starts.
bool InTextFileManager(const char *const *environment) {
  for (const char *name : {"RANGER_LEVEL", "VIFM", "MYVIFMRC", "YAZI_LEVEL"})
    if (Value(environment, name)) return true;
  return false;
}

// Where the output goes decides as much as the terminal: the file managers
// that read a previewer's output take text and its colours alone (lf only
// takes sixels when its sixel option is on), and a terminal multiplexer
// passes no pictures through. Else the terminal's own: kitty's protocol
// where the terminal is kitty or one that speaks it (kitty sets
// KITTY_WINDOW_ID, ghostty TERM_PROGRAM), sixels where libchafa's terminal
// list has them, symbols elsewhere.
int ChosenMode(const char *const *environment, const ChafaTermInfo *detected) {
  if (Value(environment, "LF_LEVEL")) return Is(Value(environment, "lf_sixel"), "true") ? kDrawSixel : kDrawSymbols;
  if (InTextFileManager(environment)) return kDrawSymbols;
  const char *term = Value(environment, "TERM");
  if (Value(environment, "TMUX") || StartsWith(term, "screen") || StartsWith(term, "tmux")) return kDrawSymbols;
  if (chafa_term_info_have_seq(detected, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1) ||
      Value(environment, "KITTY_WINDOW_ID") || Is(Value(environment, "TERM_PROGRAM"), "ghostty") ||
      Is(term, "xterm-ghostty"))
    return kDrawKitty;
  if (chafa_term_info_have_seq(detected, CHAFA_TERM_SEQ_BEGIN_SIXELS)) return kDrawSixel;
  return kDrawSymbols;
}

// The colours symbols are drawn in: as many as the terminal takes; 240
// (the 256 but for the 16 a user may have set otherwise) inside a file
// manager, whose parsers of colour codes stop there.
ChafaCanvasMode ColoursFor(const char *const *environment, const ChafaTermInfo *detected) {
  if (Value(environment, "LF_LEVEL") || InTextFileManager(environment)) return CHAFA_CANVAS_MODE_INDEXED_240;
  if (chafa_term_info_have_seq(detected, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) return CHAFA_CANVAS_MODE_TRUECOLOR;
  if (chafa_term_info_have_seq(detected, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) return CHAFA_CANVAS_MODE_INDEXED_240;
  if (chafa_term_info_have_seq(detected, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16)) return CHAFA_CANVAS_MODE_INDEXED_16;
  return CHAFA_CANVAS_MODE_FGBG;
}

// The cells the picture takes: for symbols as many as fit the box with the
// picture's shape kept; in pixel modes no more than show it at its own
// size.
void Fit(int width, int height, int mode, int cellWidth, int cellHeight, int &columns, int &rows) {
  float fontRatio = static_cast<float>(cellWidth) / static_cast<float>(cellHeight);
  if (mode != kDrawSymbols) {
    columns = std::min(columns, (width + cellWidth - 1) / cellWidth);
    rows = std::min(rows, (height + cellHeight - 1) / cellHeight);
  }
  chafa_calc_canvas_geometry(width, height, &columns, &rows, fontRatio, mode == kDrawSymbols, FALSE);
}

int Draw(const uint32_t *pixels, int width, int height, int mode, const char *const *environment, int columns, int rows,
         int cellWidth, int cellHeight, int threads, DrawnBytes output, void *context) {
  if (width <= 0 || height <= 0 || columns <= 0 || rows <= 0 || cellWidth <= 0 || cellHeight <= 0) return -1;
  chafa_set_n_threads(std::max(threads, 1));
  ChafaTermDb *db = chafa_term_db_get_default();
  ChafaTermInfo *terminal = chafa_term_db_detect(db, const_cast<gchar **>(environment));
  if (mode == kDrawChosen) mode = ChosenMode(environment, terminal);
  ChafaCanvasMode colours = ColoursFor(environment, terminal);
  // The sequences a mode asked for by name are written whatever the
  // terminal is taken to be.
  ChafaTermInfo *fallback = chafa_term_db_get_fallback_info(db);
  chafa_term_info_supplement(terminal, fallback);
  chafa_term_info_unref(fallback);

  Fit(width, height, mode, cellWidth, cellHeight, columns, rows);
  ChafaCanvasConfig *config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, columns, rows);
  chafa_canvas_config_set_cell_geometry(config, cellWidth, cellHeight);
  chafa_canvas_config_set_pixel_mode(config, mode == kDrawKitty   ? CHAFA_PIXEL_MODE_KITTY
                                             : mode == kDrawSixel ? CHAFA_PIXEL_MODE_SIXELS
                                                                  : CHAFA_PIXEL_MODE_SYMBOLS);
  chafa_canvas_config_set_canvas_mode(config, mode == kDrawSymbols ? colours : CHAFA_CANVAS_MODE_TRUECOLOR);
  // Block and border symbols one cell wide; colours set again wherever
  // they change, no cell repeated or skipped by a sequence a file
  // manager's parser may not know.
  ChafaSymbolMap *symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(
      symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER | CHAFA_SYMBOL_TAG_SPACE));
  chafa_symbol_map_remove_by_tags(symbols,
                                  static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_INVERTED));
  chafa_canvas_config_set_symbol_map(config, symbols);
  chafa_canvas_config_set_optimizations(config, CHAFA_OPTIMIZATION_REUSE_ATTRIBUTES);
  ChafaCanvas *canvas = chafa_canvas_new(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_BGRA8_PREMULTIPLIED, reinterpret_cast<const guint8 *>(pixels), width,
                               height, width * 4);
  GString *drawn = chafa_canvas_print(canvas, terminal);
  output(context, drawn->str, drawn->len);
  if (mode == kDrawSymbols) output(context, "\x1b[0m", 4);
  output(context, "\n", 1);
  g_string_free(drawn, TRUE);
  chafa_canvas_unref(canvas);
  chafa_symbol_map_unref(symbols);
  chafa_canvas_config_unref(config);
  chafa_term_info_unref(terminal);
  return mode;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int peramiru_draw_picture(
    const uint32_t *pixels, int width, int height, int mode, const char *const *environment, int columns, int rows,
    int cellWidth, int cellHeight, int threads, DrawnBytes output, void *context) {
  return Draw(pixels, width, height, mode, environment, columns, rows, cellWidth, cellHeight, threads, output, context);
}

static_assert(std::is_same_v<decltype(&peramiru_draw_picture), DrawPictureFunction>);
