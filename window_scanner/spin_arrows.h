#pragma once
// A vertical pair of arrow buttons (the spin control of the third octet):
// reports +1 for the up arrow and -1 for the down arrow.
#include <QWidget>
#include <functional>

class QToolButton;

namespace window_scanner {

class SpinArrows : public QWidget {
 public:
  explicit SpinArrows(QWidget* parent = nullptr);
  void setOnStep(std::function<void(int)> onStep) { onStep_ = std::move(onStep); }
  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* up_;
  QToolButton* down_;
  std::function<void(int)> onStep_;
};

}  // namespace window_scanner
