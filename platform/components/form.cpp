#include "platform/components/form.h"

#include <cstdio>
#include <stdexcept>

#include "platform/text/encoding.h"

namespace {

// "不明な例外が発生しました。"
constexpr char kUnknownException[] =
    "\x95\x73\x96\xbe\x82\xc8\x97\xe1\x8a\x4f\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";

TApplication application(nullptr);

}  // namespace

TApplication *Application = &application;

void TForm::Close() {
  Closed = true;
  if (OnCloseRequest) OnCloseRequest();
}

void TApplication::Initialize() {
  if (InitializeView) InitializeView();
}

void TApplication::Run() {
  if (RunView) RunView();
}

void TApplication::Dispatch(const std::function<void()> &event) noexcept {
  try {
    try {
      event();
    } catch (const std::exception &e) {
      ShowException(e);
    } catch (...) {
      ShowException(std::runtime_error(kUnknownException));
    }
    if (SyncViews) SyncViews();
  } catch (...) {
    // Showing the message or bringing the views up to date failed as well:
    // there is nothing left to tell it with, and the next event must run.
  }
}

void TApplication::ShowException(const std::exception &e) {
  if (MessageBox) {
    MessageBox(e.what());
    return;
  }
  // The message's lines as they are; a name in it never drives the terminal.
  std::string text;
  platform::AppendForTerminal(platform::Cp932ToUtf8(e.what()), platform::TerminalLayout::kLines, text);
  text += "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}
