#pragma once

namespace scanner_dialog {

// Settings whose values the maker chooses, in one place. The addresses lie
// under the reserved .example domain until a real site exists.
namespace app_settings {

// The maker's home page: the feet of the reports link to it, and the
// new-version announcement offers it as the download page.
inline constexpr const char* makerSiteAddress = "http://www.lantrova.example/";

// The banner file that the new-version check reads, on the maker's site.
inline constexpr const char* bannerFileAddress = "http://www.lantrova.example/dl/dlbanner.txt";

// Where the about box's mail link sends error reports.
inline constexpr const char* errorReportAddress = "bugs@lantrova.example";

// The invitation page of the maker's chat group (its key: 6 letters and digits).
inline constexpr const char* groupInviteAddress = "http://group.chat.example/?_wv=1027&k=Ltv42q";

// The copyright notice that opens the reports' feet, in its two forms: the
// HTML reports write the sign as a character reference, the text report
// leaves the sign out.
inline constexpr const char* copyrightNoticeHtml = "Copyright &copy; 2016 Quillmark";
inline constexpr const char* copyrightNoticeText = "Copyright 2016 Quillmark";

}  // namespace app_settings

}  // namespace scanner_dialog
