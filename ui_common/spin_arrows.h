#pragma once
// The spin control both programs show: a vertical pair of arrow buttons
// that reports +1 for the up arrow and -1 for the down arrow. It keeps no
// value; its user decides what a step changes. The arrows take no focus and
// repeat while held.
#include <QWidget>
#include <functional>

class QToolButton;

namespace ui_common {

class SpinArrows : public QWidget {
 public:
  explicit SpinArrows(QWidget* parent = nullptr);
  void SetOnStep(std::function<void(int)> onStep) { onStep_ = std::move(onStep); }
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QToolButton* up_;
  QToolButton* down_;
  std::function<void(int)> onStep_;
};

}  // namespace ui_common
