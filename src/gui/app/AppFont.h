#pragma once

// The application's font family "Alibaba", backed by the installed Noto Sans
// CJK fonts so Chinese renders everywhere.
class AppFont {
public:
    static constexpr const char *Family = "Alibaba";
    // Maps the family to the installed fonts and makes it the application font.
    static void install();
};
