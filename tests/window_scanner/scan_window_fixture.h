#pragma once
// The window on a fake network: the fixture of the window's widget tests.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <array>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "fake_network.h"
#include "gui_test_main.h"
#include "window_scanner/scan_window.h"

namespace window_scanner::test {

using namespace std::chrono_literals;
using gui_test::WaitUntil;

inline constexpr std::string_view kMakers =
    "00-1B-21|Intel Corporate\r\n"
    "00-25-9E|HUAWEI TECHNOLOGIES CO.,LTD\r\n"
    "F4-F2-6D|TP-LINK TECHNOLOGIES CO.,LTD.\r\n"
    "00-1B-21|Second Intel Line\r\n";

inline QString U(const char* text) { return QString::fromUtf8(text); }

// The scan's waits, shortened: probes start 1 ms apart, and the pause after
// an unanswered echo stays long enough that a host answering only the
// second echo still comes after the others. The fake network answers at
// once, so the echo time-out costs nothing and stays the real one.
inline constexpr ScanPacing kTestPacing{1, 250, kEchoTimeoutMs};

inline std::vector<AdapterRecord> NoAdapters() { return {}; }

class ScanWindowTest : public testing::Test {
 protected:
  void SetUp() override { fake_network::Reset(); }
  void TearDown() override {
    fake_network::ReleaseEchoes();
    window.reset();
    // Probes are never joined; let the last ones end before the fake
    // network is reset for the next test.
    EXPECT_TRUE(WaitUntil([] { return RunningProbeCount() == 0; }, 10s));
  }

  void Open(ScanWindow::AdapterSource adapters = NoAdapters) {
    window = std::make_unique<ScanWindow>(fake_network::Services(), std::move(adapters), kMakers, kTestPacing);
    window->show();
  }
  template <class T>
  T* Child(const char* name) const {
    T* child = window->findChild<T*>(U(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  QLineEdit* Edit(int n) const { return Child<QLineEdit>(("编辑框" + std::to_string(n)).c_str()); }
  QPushButton* Button(int n) const {
    return Child<QPushButton>(("按钮" + std::to_string(n)).c_str());
  }
  QTableWidget* Grid() const { return Child<QTableWidget>("高级表格1"); }
  QProgressBar* Bar() const { return Child<QProgressBar>("进度条1"); }
  QLabel* Status() const { return Child<QLabel>("标签4"); }
  QString Cell(int row, int column) const {
    const QTableWidgetItem* item = Grid()->item(row, column);
    return item != nullptr ? item->text() : QString();
  }
  void SetRange(const char* a, const char* b, const char* c, const char* first, const char* last) {
    Edit(1)->setText(a);
    Edit(2)->setText(b);
    Edit(3)->setText(c);
    Edit(4)->setText(first);
    Edit(5)->setText(last);
  }
  // Clicks the scan button and waits until the scan has finished.
  bool ScanAndWait(std::chrono::milliseconds limit = 20s) {
    QTest::mouseClick(Button(1), Qt::LeftButton);
    return WaitUntil([this] { return Button(1)->isEnabled(); }, limit);
  }
  // Rows by address: {type, mac, host name, maker, reply time}.
  std::map<QString, std::array<QString, 5>> RowsByAddress() const {
    std::map<QString, std::array<QString, 5>> rows;
    for (int row = 1; row < Grid()->rowCount(); ++row)
      rows[Cell(row, 1)] = {Cell(row, 0), Cell(row, 2), Cell(row, 3), Cell(row, 4), Cell(row, 5)};
    return rows;
  }

  std::unique_ptr<ScanWindow> window;
};


// A small LAN: the window's own address .2, an Intel PC with a name, a
// Huawei host that answers only the second echo and has a name that is
// not asked for, a host whose ARP query fails, and a silent address.
inline void FillSmallLan() {
  auto& hosts = fake_network::Lan().hosts;
  hosts["10.0.0.1"] = {.mac = {0xF4, 0xF2, 0x6D, 0, 0, 1}, .rttMs = 3};
  hosts["10.0.0.2"] = {.mac = {0x00, 0x1B, 0x21, 0, 0, 2}, .rttMs = 0};
  hosts["10.0.0.3"] = {.mac = {0x00, 0x1B, 0x21, 0, 0, 3}, .ptrName = "pc3.lab.example", .rttMs = 7};
  hosts["10.0.0.4"] = {.silentEchoes = 1,
                       .mac = {0x00, 0x25, 0x9E, 0, 0, 4},
                       .ptrName = "huawei4.lab.example",
                       .rttMs = 2};
  hosts["10.0.0.5"] = {.rttMs = 1};
}

inline std::vector<AdapterRecord> SmallLanAdapter() { return {{"10.0.0.2", "10.0.0.254"}}; }

}  // namespace window_scanner::test
