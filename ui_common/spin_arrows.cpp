/*
 * Builds the two arrow buttons, forwards their clicks as +1 or -1 steps to the callback given
 * through SetOnStep, splits the widget's height between them on resize, and mirrors its enabled
 * state onto them.
 */
#include "ui_common/spin_arrows.h"

#include <QEvent>
#include <QToolButton>

namespace ui_common {

SpinArrows::SpinArrows(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  setFocusPolicy(Qt::NoFocus);
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  up_->setObjectName(QStringLiteral("up"));
  down_->setObjectName(QStringLiteral("down"));
  for (QToolButton* button : {up_, down_}) {
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
  }
  connect(up_, &QToolButton::clicked, this, [this] {
    if (onStep_) onStep_(+1);
  });
  connect(down_, &QToolButton::clicked, this, [this] {
    if (onStep_) onStep_(-1);
  });
}

void SpinArrows::resizeEvent(QResizeEvent*) {
  // Odd heights give the extra pixel to the down arrow: height 21 gives up 10, down 11.
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  down_->setGeometry(0, half, width(), height() - half);
}

void SpinArrows::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    up_->setEnabled(isEnabled());
    down_->setEnabled(isEnabled());
  }
  QWidget::changeEvent(event);
}

}  // namespace ui_common
