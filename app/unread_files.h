// The files the views and readers could not read, as the main window
// passes them on (ReportUnreadFile, state/panes.h). The window itself shows
// each as its view does, in the text pane, and keeps nothing of them; a
// program that tells them otherwise (peramiru-cat, on stderr) sets the sink.
#pragma once

#include <functional>
#include <string>

// Called with each file's Windows-form path, whether it opened, and the
// system's error code; empty: nothing is passed on.
extern std::function<void(const std::string &path, bool opened, int error)> UnreadFileSink;
