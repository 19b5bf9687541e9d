#pragma once

#include <QString>

// The build's fixed settings: service addresses, support contacts and the
// crash-report address. Each is read from QSettings (organisation and
// application "Velkor", group "service") and falls back to its default. No
// key, token or other secret lives here.
namespace AppConfig {
// API base address of the maker's service, without a trailing slash.
QString apiBaseUrl();
// AI base address (the streaming "/api/generate" endpoint lives below it).
QString aiBaseUrl();
// Crash-report address; empty (the default) means crash reporting is off.
QString crashReportUrl();
// Support e-mail address shown in the About panel.
QString supportEmail();
// The maker's home page.
QString homePage();
// Address of the users' chat-group picture (settings screen).
QString groupPictureUrl();

// Settings keys, for tests and deployments that override them.
inline constexpr const char *ApiBaseKey = "service/apiBase";
inline constexpr const char *AiBaseKey = "service/aiBase";
inline constexpr const char *CrashReportKey = "service/crashReport";
inline constexpr const char *SupportEmailKey = "service/supportEmail";
inline constexpr const char *HomePageKey = "service/homePage";
inline constexpr const char *GroupPictureKey = "service/groupPicture";
}
