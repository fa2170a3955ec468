/*
 * Turns the results list's rows into report bytes and names report files. BuildReport chooses a
 * layout by format: the HTML and Excel forms share the head, title, AppendHtmlTable's table and
 * close, while the text form aligns cells through TextLine, PadToWidth and DisplayWidth, where
 * wide characters count two columns. The whole report is built as one QString with CRLF line ends
 * and converted to UTF-8 at the end.
 */
#include "scanner_dialog/report_layout.h"

#include <array>

#include "scanner_dialog/app_settings.h"
#include "ui_common/column_titles.h"

namespace scanner_dialog {

int saveFormat = kSaveAsHtml;

namespace {

// Built once at static initialisation from the first five shared column titles; its size, 5, is
// the column count that every table and text line loops over.
const std::array<QString, 5> kColumnTitles = [] {
  std::array<QString, 5> titles;
  for (size_t c = 0; c < titles.size(); ++c) titles[c] = QString::fromUtf8(ui_common::kResultColumnTitles[c]);
  return titles;
}();
// Widths in percent of the HTML table's columns.
constexpr std::array<int, 5> kHtmlColumnPercents{6, 15, 17, 25, 37};
// Minimum widths of the text report's first four columns; the fifth is free.
constexpr std::array<int, 4> kTextColumnWidths{6, 18, 20, 30};

// The file holds UTF-8 and says so.
constexpr const char* kHtmlHead =
    "<HTML>\r\n<HEAD>\r\n<meta http-equiv=Content-Type content=\"text/html\"; charset=\"utf-8\"/>"
    "<TITLE>Quillmark</TITLE>\r\n</HEAD>\r\n";
constexpr const char* kHtmlBody = "<BODY BGCOLOR = #DDDDDD link=#FFFFFF vlink=#FFFFFF alink=#FFFFFF>\r\n";
constexpr const char* kHtmlTitle = "<p align=Center><b>Lantrova扫描结果列表</p></b>\r\n";
constexpr const char* kHtmlClose = "</BODY>\r\n</HTML>\r\n";

// Example: the label, then 2017-09-01 08:05:09, then CRLF.
QString TimeLine(const char* label, const QDateTime& stamp) {
  return QString::fromUtf8(label) + stamp.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("\r\n");
}

QString SiteLink() {
  const QString site = QString::fromUtf8(app_settings::makerSiteAddress);
  return QStringLiteral("<a href = \"") + site + QStringLiteral("\" target=\"_blank\">") + site + QStringLiteral("</a>");
}

QString FootNoticeHtml() { return QString::fromUtf8(app_settings::copyrightNoticeHtml) + u' ' + SiteLink(); }

// rowCount must not exceed rows.size(); BuildReport clamps it. A row with fewer than five cells
// gets empty cells from value(), and every cell is escaped so its text shows as written.
void AppendHtmlTable(QString& out, const QVector<QStringList>& rows, int rowCount) {
  out += QStringLiteral("<table border width=960>\r\n<tr>\r\n");
  for (size_t c = 0; c < kColumnTitles.size(); ++c) {
    out += QStringLiteral("<td BGCOLOR=#2060A0 width=%1%% align=left><font color=#FFFFFF><b>")
               .arg(kHtmlColumnPercents[c]) +
           kColumnTitles[c] + QStringLiteral("</b></font></td>\r\n");
  }
  out += QStringLiteral("</tr>\r\n");
  for (int r = 0; r < rowCount; ++r) {
    out += QStringLiteral("<tr>\r\n");
    for (size_t c = 0; c < kColumnTitles.size(); ++c) {
      out += QStringLiteral("<td BGCOLOR=#EEEEEE width=%1%% align=left>").arg(kHtmlColumnPercents[c]) +
             EscapeHtml(rows[r].value(int(c))) + QStringLiteral("</font></td>\r\n");
    }
    out += QStringLiteral("</tr>\r\n");
  }
  out += QStringLiteral("</table>\r\n");
}

QString TextLine(const QStringList& cells) {
  QString line;
  for (size_t c = 0; c < kColumnTitles.size(); ++c) {
    const QString cell = cells.value(int(c));
    line += c < kTextColumnWidths.size() ? PadToWidth(cell, kTextColumnWidths[c]) : cell;
  }
  return line;
}

// Tested per code point after toUcs4, so U+20000 is checked as one value, not as a surrogate pair.
bool IsWide(char32_t u) {
  // East Asian wide and fullwidth blocks: the characters a terminal gives
  // two columns (and that took two bytes in the old Chinese code page).
  return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0x303E) || (u >= 0x3041 && u <= 0x33FF) ||
         (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xA000 && u <= 0xA4CF) ||
         (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
         (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6) || (u >= 0x20000 && u <= 0x3FFFD);
}

}  // namespace

QString ReportFileName(int format, const QDateTime& stamp) {
  static constexpr std::array<const char*, 3> kExtensions{".html", ".xls", ".txt"};
  // Out-of-range formats such as -1 or 3 fall back to HTML, which keeps the index inside
  // kExtensions.
  const int f = format >= kSaveAsHtml && format <= kSaveAsTxt ? format : kSaveAsHtml;
  return QStringLiteral("MAC_") + stamp.toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss")) + QString::fromUtf8(kExtensions[f]);
}

QStringList ReportFileFilters(int format) {
  static constexpr std::array<const char*, 3> kPatterns{"MAC(*.html)", "MAC(*.xls)", "MAC(*.txt)"};
  const int f = format >= kSaveAsHtml && format <= kSaveAsTxt ? format : kSaveAsHtml;
  // "*" rather than "*.*": on this platform names need no dot.
  return {QString::fromUtf8(kPatterns[f]), QStringLiteral("All Files (*)")};
}

// Rows past 256 are dropped; an empty rows vector still gives the head, the title row and the
// foot.
QByteArray BuildReport(int format, const QVector<QStringList>& rows, const QDateTime& stamp) {
  const int rowCount = std::min<int>(rows.size(), kMaxReportRows);
  QString out;
  switch (format) {
    // The Excel form is HTML too, but without the BODY tag, with its own time label, and with the
    // foot notice as centred text instead of a second table.
    case kSaveAsExcel:
      out += QString::fromUtf8(kHtmlHead) + QString::fromUtf8(kHtmlTitle);
      out += TimeLine("保存时间:", stamp);
      AppendHtmlTable(out, rows, rowCount);
      out += QStringLiteral("<font color=#00000000><center><b>") + FootNoticeHtml() + QStringLiteral("</b></center></font>\r\n");
      out += QString::fromUtf8(kHtmlClose);
      break;
    case kSaveAsTxt: {
      out += QStringLiteral("Lantrova扫描结果:\r\n");
      out += TimeLine("Report time:", stamp);
      out += TextLine(QStringList(kColumnTitles.begin(), kColumnTitles.end()));
      for (int r = 0; r < rowCount; ++r) out += QStringLiteral("\r\n") + TextLine(rows[r]);
      out += QStringLiteral("\r\n") + QString::fromUtf8(app_settings::copyrightNoticeText) + u' ' +
             QString::fromUtf8(app_settings::makerSiteAddress);
      break;
    }
    // Every other value, out-of-range ones included, gets the HTML layout.
    default:
      out += QString::fromUtf8(kHtmlHead) + QString::fromUtf8(kHtmlBody) + QString::fromUtf8(kHtmlTitle);
      out += TimeLine("Report time:", stamp);
      AppendHtmlTable(out, rows, rowCount);
      out += QStringLiteral("<table width=960>\r\n<tr>\r\n<td BGCOLOR=#2060A0 width=960 align=center><font color=#FFFFFF><b>") +
             FootNoticeHtml() + QStringLiteral("</b></font></td>\r\n</tr>\r\n</table>\r\n");
      out += QString::fromUtf8(kHtmlClose);
      break;
  }
  return out.toUtf8();
}

// One pass, one character at a time; for example a<b&c becomes a&lt;b&amp;c.
QString EscapeHtml(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c == u'&') {
      out += QStringLiteral("&amp;");
    } else if (c == u'<') {
      out += QStringLiteral("&lt;");
    } else if (c == u'>') {
      out += QStringLiteral("&gt;");
    } else if (c == u'"') {
      // A learnt name must not end an attribute value either.
      out += QStringLiteral("&quot;");
    } else {
      out += c;
    }
  }
  return out;
}

// Counts code points, not UTF-16 units: "ab本" gives 4.
int DisplayWidth(const QString& text) {
  int width = 0;
  for (char32_t u : text.toUcs4()) width += IsWide(u) ? 2 : 1;
  return width;
}

// A text already at or past the width comes back unchanged.
QString PadToWidth(const QString& text, int width) {
  const int have = DisplayWidth(text);
  return have < width ? text + QString(width - have, u' ') : text;
}

}  // namespace scanner_dialog
