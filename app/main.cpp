// Program start: the application object, the main window, the message loop.
#include "app/main_form.h"
#include "platform/error.h"
#include "state/viewer_state.h"

int main() {
  try {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const EPlatformError &e) {
    Application->ShowException(e);
  }
  return 0;
}
