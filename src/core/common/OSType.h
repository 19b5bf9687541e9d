#pragma once

#include <QString>

// Some compilers predefine "linux" in GNU mode; the member name must stay usable.
#ifdef linux
#undef linux
#endif

// Kind of platform the program runs on; the update check sends its text form.
enum class OSType { win, macIntel, linux };

// "OSType." followed by the member name, e.g. "OSType.linux".
QString osTypeText(OSType type);
// The platform this build runs on: linux on Linux, macIntel on macOS, win elsewhere.
OSType currentOSType();

// The application-wide value; win until start-up sets it.
OSType osType();
void setOsType(OSType type);
