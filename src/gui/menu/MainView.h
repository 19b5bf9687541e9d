#pragma once

class Velkor;

// Puts the menu column and the page area into the root window: registers the
// menu and home controllers, installs the page factory, connects the hooks of
// the parts present in this build, then builds the column (whose lookup of
// MenuLogic constructs HomeLogic and with it every page) and the page area.
namespace MainView {
void attach(Velkor *window);
}
