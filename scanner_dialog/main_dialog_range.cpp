// The range and speed inputs of the main dialog.
#include <QRadioButton>

#include "host_discovery/local_interfaces.h"
#include "host_discovery/scan_state.h"
#include "scanner_dialog/main_dialog.h"
#include "scanner_dialog/message_box.h"
#include "scanner_dialog/range_input.h"

using namespace host_discovery;

namespace scanner_dialog {

namespace {
const QString kBadAddressStatus = QStringLiteral("请输入正确的IP地址");
const QString kBadAddressMessage = QStringLiteral("请输入正确的IP地址！");
}  // namespace

void CMACDlg::OnStartAddressUpdate() {
  UpdateData(true);
  const int startLength = int(startAddressText.size());
  const int endLength = int(endAddressText.size());
  const StartTextCheck check = CheckStartText(startAddressText);
  if (check.outcome != StartTextCheck::kAccept) {
    // The write runs this handler again, nested, on the corrected text.
    CorrectStartText(check.text, check.caret);
    if (check.outcome == StartTextCheck::kCorrect) return;
  }
  const EndCompletion end =
      CompleteEndText(startAddressText, endAddressText, startLength, endLength, rangeInput.endAutoFilled);
  endAddressText = end.endText;
  rangeInput.endAutoFilled = end.endAutoFilled;
  UpdateData(false);
}

void CMACDlg::CorrectStartText(const QString& text, int caret) {
  SetControlText(kStatusTextId, kBadAddressStatus);
  startEdit->SetWindowText(text);
  startEdit->deselect();
  startEdit->setCursorPosition(caret);
}

void CMACDlg::WriteAddressRange(uint32_t start, uint32_t end) {
  // The start first: its write completes the end, which the second write
  // then sets to the block's end.
  startEdit->SetWindowText(DottedAddress(start));
  endEdit->SetWindowText(DottedAddress(end));
}

void CMACDlg::StepBlock(bool fromEnd) {
  UpdateData(true);
  const std::optional<uint32_t> from = ParseRangeAddress(fromEnd ? endAddressText : startAddressText);
  if (!from) {
    ShowMessageBox(this, kBadAddressMessage);
    return;
  }
  const bool classC = classCRadio_->isChecked();
  const AddressBlock block = fromEnd ? NextBlock(*from, classC) : PreviousBlock(*from, classC);
  WriteAddressRange(block.start, block.end);
}

// "<<-" steps back from the start address's block, "+>>" on from the end
// address's block; a range of several blocks is left on the side pressed.
void CMACDlg::OnPreviousBlock() { StepBlock(false); }
void CMACDlg::OnNextBlock() { StepBlock(true); }

void CMACDlg::OnSwitchInterface() {
  UpdateData(true);
  const int count = std::min(localInterfaces.addressCount, kMaxLocalAddresses);
  if (count < 2) {
    ShowMessageBox(this, QStringLiteral("本机只设置了一个IP地址，无法更换接口！"));
    return;
  }
  if (++rangeInput.currentInterface >= count || rangeInput.currentInterface < 0) rangeInput.currentInterface = 0;
  const char* ipText = localInterfaces.ipText[rangeInput.currentInterface];
  const QString text = QString::fromUtf8(ipText, qsizetype(strnlen(ipText, sizeof localInterfaces.ipText[0])));
  // Always the class-C block, whatever the class radios and the netmask.
  const AddressBlock block = ClassCBlockOf(ParseRangeAddress(text).value_or(0));
  WriteAddressRange(block.start, block.end);
}

void CMACDlg::OnSpeedLevelChange() {
  UpdateData(true);
  const int level = LeadingNumber(speedLevelText);
  const SpeedLevel* found = level <= scanState.maxSpeedLevel ? FindSpeedLevel(level) : nullptr;
  if (!found) {
    ShowMessageBox(this, QStringLiteral("速度调节级别从1到5，请输入正确的数字！"));
    return;
  }
  SetControlText(kSpeedLabelId, QString::fromUtf8(found->label));
  SetControlText(kStatusTextId, QString::fromUtf8(found->statusText));
  scanState.probeLimit = found->probeLimit;
}

}  // namespace scanner_dialog
