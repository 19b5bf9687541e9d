#pragma once

#include <QColor>

// Colours of the workspace, taken from the terminal theme in force.
namespace WorkspaceColors {

QColor background();
QColor foreground();
// The theme background at the saved terminal background opacity.
QColor translucentBackground();
// Fill of an unselected tab title: the background with its lightness x 0.8.
QColor unselectedTitle();

} // namespace WorkspaceColors
