#include "platform/components/form.h"

#include <cstdio>
#include <stdexcept>

#include "platform/text/encoding.h"
#include "platform/win/platform_texts.h"

namespace {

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
