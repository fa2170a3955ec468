#pragma once

// Settings whose values the maker chooses, in one place. The addresses lie
// under the reserved .example domain until a real site exists.
namespace app_settings {

// The maker's home page: the feet of the reports link to it.
inline constexpr const char* makerSiteAddress = "http://www.lantrova.example/";

// The copyright notice that opens the reports' feet, in its two forms: the
// HTML reports write the sign as a character reference, the text report
// leaves the sign out.
inline constexpr const char* copyrightNoticeHtml = "Copyright &copy; 2016 Quillmark";
inline constexpr const char* copyrightNoticeText = "Copyright 2016 Quillmark";

}  // namespace app_settings
