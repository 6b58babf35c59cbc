// The form and the application object.
#pragma once

#include <exception>
#include <functional>

#include "platform/components/component.h"
#include "platform/components/menu.h"

struct TFont {
  std::string Name;                      // code page 932
  std::vector<std::string> Substitutes;  // host font families tried after it
  int PixelHeight = 12;
  bool Bold = false;
};

class TForm : public TComponent {
 public:
  using TComponent::TComponent;

  // Closes the window; closing the main form ends the message loop.
  void Close();

  std::string Caption;
  int Left = 0, Top = 0, Width = 0, Height = 0;  // outer frame, pixels
  TFont Font;
  TMainMenu *Menu = nullptr;
  std::vector<std::string> IconImages;  // resource paths of the window icon's images, one a size
  bool Closed = false;
  std::function<void()> OnCloseRequest;  // set by the view
};

class TApplication : public TComponent {
 public:
  using TComponent::TComponent;

  // Starts the windowing platform: its InitializeView (the Qt application).
  // Without a view, as in the headless programs, nothing.
  void Initialize();

  // Creates a form owned by the application; the first one becomes the
  // main form.
  template <class T>
  void CreateForm(T *&reference) {
    reference = Create<T>("");
    if (!MainForm) MainForm = reference;
  }

  // Shows the main form, runs AfterShow inside the exception guard, and
  // runs the message loop until the form is closed: the view's RunView.
  // Without a view, nothing.
  void Run();

  // Runs an event's handlers inside the exception guard: an exception that
  // leaves them is shown (a message box, or stderr headless) and the
  // program goes on.
  void Dispatch(const std::function<void()> &event) noexcept;

  // Shows an exception's message.
  void ShowException(const std::exception &e);

  TForm *MainForm = nullptr;
  // Set by Initialize: shows a message in a box, over the windows as their
  // views then show the models. Empty: stderr.
  std::function<void(const std::string &message)> MessageBox;
  // Set by the window: brings every view up to date with its model.
  std::function<void()> SyncViews;
  // What the program does once its window is on the screen.
  std::function<void()> AfterShow;
  // The application's view, bound by the windowing platform before
  // Initialize (platform/qt/application_view.h): what Initialize and Run
  // do on the screen.
  std::function<void()> InitializeView;
  std::function<void()> RunView;
};

extern TApplication *Application;
