#include "scanner_dialog/dialog_scan_port.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QProgressBar>
#include <algorithm>
#include <condition_variable>

#include "scanner_dialog/main_dialog.h"
#include "scanner_dialog/message_box.h"

using namespace host_discovery;

namespace {

QEvent::Type DrainEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// +1 when the switches enable every control of the group, -1 when they
// disable every one, 0 otherwise.
int GroupDirection(std::span<const ControlSwitch> switches) {
  size_t on = 0;
  size_t off = 0;
  for (int id : kScanControls) {
    const auto it = std::find_if(switches.begin(), switches.end(), [id](const ControlSwitch& s) { return s.id == id; });
    if (it == switches.end()) return 0;
    ++(it->enable ? on : off);
  }
  return on == kScanControls.size() ? 1 : off == kScanControls.size() ? -1 : 0;
}

}  // namespace

// Lives on the UI thread; every event it gets drains the queue. It does
// not look into the event: the event is made on a worker thread, and only
// our own lock orders what crosses.
class DialogScanPort::Courier final : public QObject {
 public:
  explicit Courier(DialogScanPort* port) : port_(port) {}
  bool event(QEvent* event) override {
    port_->RunQueued();
    return QObject::event(event);
  }

 private:
  DialogScanPort* port_;
};

struct DialogScanPort::Waiter {
  std::mutex mutex;
  std::condition_variable doneChanged;
  bool done = false;
};

DialogScanPort::DialogScanPort(CMACDlg* dialog)
    : dialog_(dialog), uiThread_(std::this_thread::get_id()), courier_(std::make_unique<Courier>(this)) {}

DialogScanPort::~DialogScanPort() = default;

void DialogScanPort::Post(std::function<void(CMACDlg*)> work, Waiter* waiter) {
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back({std::move(work), waiter});
  }
  QCoreApplication::postEvent(courier_.get(), new QEvent(DrainEventType()));
}

void DialogScanPort::RunQueued() {
  for (;;) {
    Pending pending;
    {
      std::lock_guard lock(queueMutex_);
      if (queue_.empty()) return;
      pending = std::move(queue_.front());
      queue_.pop_front();
    }
    pending.work(dialog_);
    if (pending.waiter != nullptr) {
      std::lock_guard lock(pending.waiter->mutex);
      pending.waiter->done = true;
      pending.waiter->doneChanged.notify_one();
    }
  }
}

void DialogScanPort::OnUiThread(const std::function<void(CMACDlg*)>& work) {
  if (std::this_thread::get_id() == uiThread_) {
    work(dialog_);
    return;
  }
  Waiter waiter;
  Post(work, &waiter);
  std::unique_lock lock(waiter.mutex);
  waiter.doneChanged.wait(lock, [&waiter] { return waiter.done; });
}

void DialogScanPort::SwitchControls(std::span<const ControlSwitch> switches) {
  OnUiThread([this, switches](CMACDlg* dialog) { SwitchOnUiThread(dialog, switches); });
}

void DialogScanPort::SwitchOnUiThread(CMACDlg* dialog, std::span<const ControlSwitch> switches) {
  const int group = GroupDirection(switches);
  QWidget* focus = dialog->focusWidget();
  if (group < 0 && !groupOff_) {
    groupOff_ = true;
    focusBeforeGroup_ = focus;
  }
  for (const ControlSwitch& s : switches) dialog->EnableControl(s.id, s.enable);
  // The focused control went off: the keys stay with the dialog, pressing
  // nothing, as they do on a disabled control.
  if (focus != nullptr && focus != dialog && !focus->isEnabled()) dialog->setFocus(Qt::OtherFocusReason);
  if (group > 0 && groupOff_) {
    groupOff_ = false;
    QWidget* now = dialog->focusWidget();
    const bool parked = now == nullptr || now == dialog;
    if (parked && focusBeforeGroup_ && focusBeforeGroup_->isEnabled()) focusBeforeGroup_->setFocus(Qt::OtherFocusReason);
  }
}

void DialogScanPort::SetControlText(int id, const std::string& text) {
  OnUiThread([id, &text](CMACDlg* dialog) { dialog->SetControlText(id, QString::fromStdString(text)); });
}

void DialogScanPort::SetProgressRange(int lower, int upper) {
  OnUiThread([lower, upper](CMACDlg* dialog) { dialog->progressBar->setRange(lower, upper); });
}

void DialogScanPort::SetProgressPosition(int position) {
  OnUiThread([position](CMACDlg* dialog) { dialog->progressBar->setValue(position); });
}

void DialogScanPort::SetProgressStep(int step) { step_.store(step, std::memory_order_relaxed); }

void DialogScanPort::StepProgress() {
  const int step = step_.load(std::memory_order_relaxed);
  Post([step](CMACDlg* dialog) { dialog->progressBar->setValue(dialog->progressBar->value() + step); }, nullptr);
}

int DialogScanPort::RowCount() {
  int rows = 0;
  OnUiThread([&rows](CMACDlg* dialog) { rows = dialog->resultList->RowCount(); });
  return rows;
}

std::string DialogScanPort::CellText(int row, int column) {
  std::string text;
  OnUiThread([&](CMACDlg* dialog) { text = dialog->resultList->CellText(row, column).toStdString(); });
  return text;
}

void DialogScanPort::AppendRow(const std::array<std::string, kResultColumns>& texts) {
  OnUiThread([&texts](CMACDlg* dialog) {
    QStringList row;
    for (const std::string& text : texts) row.append(QString::fromStdString(text));
    dialog->resultList->AppendRow(row);
  });
}

std::vector<std::array<std::string, kResultColumns>> DialogScanPort::Rows() {
  std::vector<std::array<std::string, kResultColumns>> rows;
  OnUiThread([&rows](CMACDlg* dialog) {
    const CSortListCtrl* list = dialog->resultList;
    rows.resize(static_cast<size_t>(list->RowCount()));
    for (size_t r = 0; r < rows.size(); ++r) {
      for (int c = 0; c < kResultColumns; ++c) rows[r][c] = list->CellText(static_cast<int>(r), c).toStdString();
    }
  });
  return rows;
}

void DialogScanPort::ShowMessage(const std::string& text, MessageIcon icon) {
  ShowMessageBox(text, icon == MessageIcon::kWarning ? BoxIcon::Warning : BoxIcon::Information, BoxButtons::Ok);
}

BoxAnswer DialogScanPort::ShowMessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons) {
  BoxAnswer answer = BoxAnswer::Ok;
  OnUiThread([&](CMACDlg* dialog) { answer = ::ShowMessageBox(dialog, QString::fromStdString(text), icon, buttons); });
  return answer;
}
