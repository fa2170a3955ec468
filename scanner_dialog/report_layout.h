#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

namespace scanner_dialog {

// The three report layouts, built in memory as UTF-8 bytes from the rows of
// the results list: values in, bytes out.
enum SaveFormat { kSaveAsHtml = 0, kSaveAsExcel = 1, kSaveAsTxt = 2 };

// The process-wide report format: HTML at every start, changed only by the
// format dialog's radio buttons, never stored.
extern int saveFormat;

inline constexpr int kMaxReportRows = 256;

// "MAC_2017-09-01_08.05.09.html" and the like.
QString ReportFileName(int format, const QDateTime& stamp);
// The save dialog's name filters for a format.
QStringList ReportFileFilters(int format);

// The whole report: head, the first 256 rows (five texts each, in list
// order), foot. Texts are escaped in the HTML forms and padded by display
// width in the text form.
QByteArray BuildReport(int format, const QVector<QStringList>& rows, const QDateTime& stamp);

// &, <, > and " as character references.
QString EscapeHtml(const QString& text);
// Columns a text takes on a terminal: wide (CJK) characters 2, others 1.
int DisplayWidth(const QString& text);
// The text followed by spaces up to `width` columns; nothing is cut.
QString PadToWidth(const QString& text, int width);

}  // namespace scanner_dialog
