#pragma once

#include <QString>

// The explanatory texts a command editor starts with. The raw texts are the
// lookup keys; the accessors give the text of the current language.
namespace CommandTemplate {
// Shown when the quick commands screen is first displayed (third line ends
// with a space, the text ends with a line break).
extern const char16_t *const kInitial;
// Shown whenever the selection is cleared: no trailing space, no final break.
extern const char16_t *const kCleared;
// The name a new command starts with.
extern const char16_t *const kUnnamed;

QString initialText();
QString clearedText();
QString unnamedName();
} // namespace CommandTemplate
