#include "menu/MenuState.h"

#include "menu/PageKeys.h"

// The hosts entry starts highlighted, while HomeState starts on the terminal page.
MenuState::MenuState() : currentMenu(PageKeys::Hosts) {}
