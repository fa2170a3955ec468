// The report layouts: rows in, bytes out, compared with golden files.
#include <gtest/gtest.h>

#include <QFile>

#include "scanner_dialog/report_layout.h"

using namespace scanner_dialog;

namespace {

// Every golden file and the file-name table below rely on this one fixed stamp, so the time line
// and the file names come out the same on each run; change it only together with the golden files.
const QDateTime kStamp(QDate(2017, 9, 1), QTime(8, 5, 9));

// The fixed list of the golden files: a local row, a host name with the
// characters that HTML escapes, cells that fill or pass their text width,
// and empty cells.
QVector<QStringList> GoldenRows() {
  // The golden files are built from exactly these rows in this order, so editing any cell, adding
  // a row or reordering them means regenerating all three files with LANTROVA_WRITE_GOLDEN set.
  return {
      {QStringLiteral("本机"), QStringLiteral("198.18.1.10"), QStringLiteral("00-1B-21-01-00-0A"),
       QStringLiteral("lantrova-lab"), QStringLiteral("Intel Corporate/美国")},
      {QStringLiteral("1."), QStringLiteral("198.18.1.1"), QStringLiteral("F4-F2-6D-01-00-01"),
       QStringLiteral("a<b&c>d\"e"), QStringLiteral("TP-LINK TECHNOLOGIES CO.,LTD./中国")},
      {QStringLiteral("123456."), QStringLiteral("198.18.101.200 "), QStringLiteral("目标主机拒绝查询"),
       QStringLiteral("a-host-name-of-exactly-thirty-"), QString()},
      {QStringLiteral("2."), QString(), QString(), QString(), QStringLiteral("Unknown")},
  };
}

// A file that cannot be opened yields an error text instead of aborting, so the EXPECT_EQ in the
// test fails and shows that text as the expected value.
QByteArray ReadGolden(const char* name) {
  QFile file(QStringLiteral(LANTROVA_GOLDEN_DIR "/") + QString::fromUtf8(name));
  if (!file.open(QIODevice::ReadOnly)) return "missing golden file " + QByteArray(name);
  return file.readAll();
}

// One layout case: the suffix of the test's name, the format constant handed to BuildReport, and
// the golden file's name inside LANTROVA_GOLDEN_DIR.
struct GoldenCase {
  const char* name;
  int format;
  const char* file;
};

class ReportGoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ReportGoldenTest, MatchesTheGoldenFile) {
  const GoldenCase& c = GetParam();
  const QByteArray report = BuildReport(c.format, GoldenRows(), kStamp);
  // With the variable set, the fresh output overwrites the golden file before the comparison, so
  // that run always passes; use it only after an intended layout change, and read the resulting
  // diff.
  if (qEnvironmentVariableIsSet("LANTROVA_WRITE_GOLDEN")) {
    QFile out(QStringLiteral(LANTROVA_GOLDEN_DIR "/") + QString::fromUtf8(c.file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(report);
  }
  EXPECT_EQ(report, ReadGolden(c.file));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReportGoldenTest,
                         ::testing::Values(GoldenCase{"Html", kSaveAsHtml, "report.html"},
                                           GoldenCase{"Excel", kSaveAsExcel, "report.xls"},
                                           GoldenCase{"Text", kSaveAsTxt, "report.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

QVector<QStringList> NumberedRows(int count) {
  QVector<QStringList> rows;
  for (int i = 1; i <= count; ++i) {
    rows.append({QStringLiteral("%1.").arg(i), QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256),
                 QStringLiteral("00-00-00-00-00-01"), QStringLiteral("h%1").arg(i), QStringLiteral("v")});
  }
  return rows;
}

TEST(ReportRows, AtMost256InListOrder) {
  for (int format : {kSaveAsHtml, kSaveAsExcel, kSaveAsTxt}) {
    SCOPED_TRACE(format);
    const QString report = QString::fromUtf8(BuildReport(format, NumberedRows(300), kStamp));
    // A host cell is followed by '<' in the two markup forms and by padding spaces in the text
    // form, so either match proves row 256 is present; the absence of "h257" proves the cut.
    EXPECT_TRUE(report.contains(QStringLiteral("h256<")) || report.contains(QStringLiteral("h256 ")));
    EXPECT_FALSE(report.contains(QStringLiteral("h257")));
    // Only one of each pair of forms occurs, and indexOf gives -1 for the other, so each sum is
    // one less than that row's position and the comparison still orders h1 before h2.
    EXPECT_LT(report.indexOf(QStringLiteral("h1<")) + report.indexOf(QStringLiteral("h1 ")),
              report.indexOf(QStringLiteral("h2<")) + report.indexOf(QStringLiteral("h2 ")));
  }
}

TEST(ReportRows, TextReportHasOneLinePerRowAndNoFinalLineEnd) {
  const QByteArray report = BuildReport(kSaveAsTxt, NumberedRows(300), kStamp);
  // Title, time line, header line, 256 rows, foot.
  EXPECT_EQ(report.count("\r\n"), 2 + 256 + 1);
  // The report ends with the foot's own text, with no CR LF after it.
  EXPECT_TRUE(report.endsWith("http://www.lantrova.example/"));
}

TEST(ReportText, EscapesOnlyInTheHtmlForms) {
  const QVector<QStringList> rows = {{QStringLiteral("1."), QStringLiteral("1.1.1.1"), QString(),
                                      QStringLiteral("<&>\"'"), QString()}};
  // The Excel form is HTML markup too and is escaped the same way; the single quote is left as it
  // is in both.
  EXPECT_TRUE(BuildReport(kSaveAsHtml, rows, kStamp).contains("&lt;&amp;&gt;&quot;'"));
  EXPECT_TRUE(BuildReport(kSaveAsExcel, rows, kStamp).contains("&lt;&amp;&gt;&quot;'"));
  EXPECT_TRUE(BuildReport(kSaveAsTxt, rows, kStamp).contains("<&>\"'"));
}

TEST(ReportText, PadsByDisplayWidth) {
  struct Row {
    const char* text;
    int width;
    const char* padded;
  };
  // Width is counted in display columns, and each CJK or fullwidth character takes two: "类型" fills
  // 4 and gets 2 spaces to reach 6, "é" fills 1 and gets 2 to reach 3, and "123456." is 7 > 6, so
  // it is returned unpadded and uncut.
  const Row rows[] = {
      {"类型", 6, "类型  "},
      {"IP地址", 18, "IP地址            "},
      {"198.18.101.200", 18, "198.18.101.200    "},
      {"00-1B-21-01-00-0A", 20, "00-1B-21-01-00-0A   "},
      {"", 6, "      "},
      {"123456.", 6, "123456."},
      {"目标主机拒绝查询", 20, "目标主机拒绝查询    "},
      {"ａｂ", 6, "ａｂ  "},  // fullwidth letters are wide
      {"é", 3, "é  "},
  };
  for (const Row& row : rows) EXPECT_EQ(PadToWidth(QString::fromUtf8(row.text), row.width), QString::fromUtf8(row.padded));
}

TEST(ReportFile, NameAndFiltersFollowTheFormat) {
  struct Row {
    int format;
    const char* name;
    const char* filter;
  };
  const Row rows[] = {{kSaveAsHtml, "MAC_2017-09-01_08.05.09.html", "MAC(*.html)"},
                      {kSaveAsExcel, "MAC_2017-09-01_08.05.09.xls", "MAC(*.xls)"},
                      {kSaveAsTxt, "MAC_2017-09-01_08.05.09.txt", "MAC(*.txt)"}};
  for (const Row& row : rows) {
    EXPECT_EQ(ReportFileName(row.format, kStamp), QString::fromUtf8(row.name));
    // value(0) returns an empty string when the list is empty, so a missing filter fails the
    // comparison instead of crashing.
    EXPECT_EQ(ReportFileFilters(row.format).value(0), QString::fromUtf8(row.filter));
  }
}

}  // namespace
