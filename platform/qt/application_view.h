// The application object's windowing half: the Qt application, the message
// box of the exception guard, and the message loop of the main form. The
// model (platform/components/form.h) runs headless; the window program binds
// this view to it before Application->Initialize().
#pragma once

namespace platform::qt {

// Makes Application's Initialize start the Qt application, and its Run show
// the main form, run AfterShow inside the exception guard and run the
// message loop until the form is closed. Headless programs never call it.
void BindApplicationView();

// How many descriptors the window needs free when it starts: Qt and GLib
// end the process where one they ask for is refused.
unsigned DescriptorsNeeded();

}  // namespace platform::qt
