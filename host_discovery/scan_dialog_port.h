#pragma once
#include <array>
#include <span>
#include <string>
#include <vector>

namespace host_discovery {

// Identifiers of the main dialog's controls that a scan touches; each
// control's objectName is its identifier in decimal.
inline constexpr int kScanButtonId = 1000;
inline constexpr int kStopButtonId = 1018;
inline constexpr int kStatusTextId = 1022;
inline constexpr int kHostCounterId = 1037;
inline constexpr int kStartEditId = 1007;
inline constexpr int kEndEditId = 1013;

// The controls that a scan, the static ARP run and the exit switch as one
// group, always in this order.
inline constexpr std::array<int, 15> kScanControls{1000, 1077, 1078, 1080, 1082, 1079, 1038, 1039,
                                                   1058, 1017, 1027, 1028, 1016, 1007, 1013};

// Columns of the results list.
inline constexpr int kResultColumns = 5;
inline constexpr int kTypeColumn = 0;
inline constexpr int kIpColumn = 1;
inline constexpr int kMacColumn = 2;
// The type cell of the machine's own rows, which head the list; result rows
// carry their number there.
inline constexpr const char* kLocalRowType = "本机";

struct ControlSwitch {
  int id;
  bool enable;
};

enum class MessageIcon { kWarning, kInformation };

// What the scan and its probes do to the main dialog. The dialog's widgets
// belong to the UI thread: an implementation carries every call out there.
// Every call but StepProgress returns only after the UI thread has done it
// (the scan thread's read of the last row must see its own appends); a call
// made on the UI thread itself runs at once. StepProgress never waits: the
// UI thread may be waiting for the probes without handling events.
class ScanDialogPort {
 public:
  virtual ~ScanDialogPort() = default;

  // Enables or disables the controls one by one in the given order, all in
  // one step of the UI thread, so that no click falls between them.
  virtual void SwitchControls(std::span<const ControlSwitch> switches) = 0;
  // Text of a static control (status line 1022, host counter 1037).
  virtual void SetControlText(int id, const std::string& text) = 0;

  virtual void SetProgressRange(int lower, int upper) = 0;
  virtual void SetProgressPosition(int position) = 0;
  virtual void SetProgressStep(int step) = 0;
  // Advances the progress bar by its step; hands the step over and returns.
  virtual void StepProgress() = 0;

  virtual int RowCount() = 0;
  virtual std::string CellText(int row, int column) = 0;
  virtual void AppendRow(const std::array<std::string, kResultColumns>& texts) = 0;
  // Every row's cell texts in list order, read in one step of the UI thread
  // so that no sort of the list falls between two rows.
  virtual std::vector<std::array<std::string, kResultColumns>> Rows() = 0;

  // A modal message box of the main dialog; returns when the user closed it.
  virtual void ShowMessage(const std::string& text, MessageIcon icon) = 0;

  void EnableControl(int id, bool enable) {
    const ControlSwitch one{id, enable};
    SwitchControls(std::span<const ControlSwitch>(&one, 1));
  }
};

}  // namespace host_discovery
