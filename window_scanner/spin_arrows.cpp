/*
 * Two arrow buttons split the widget's height between them; a click on either reports +1 or -1
 * through the callback given to `setOnStep`, and nothing happens until one is set. Held buttons
 * repeat their clicks.
 */
#include "window_scanner/spin_arrows.h"

#include <QToolButton>

namespace window_scanner {

SpinArrows::SpinArrows(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  up_->setObjectName(QStringLiteral("up"));
  down_->setObjectName(QStringLiteral("down"));
  for (QToolButton* b : {up_, down_}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
  }
  connect(up_, &QToolButton::clicked, this, [this] {
    if (onStep_) onStep_(+1);
  });
  connect(down_, &QToolButton::clicked, this, [this] {
    if (onStep_) onStep_(-1);
  });
}

void SpinArrows::resizeEvent(QResizeEvent*) {
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  // Given an odd height, the extra pixel goes to the down button: at height 41 the up button gets
  // 20 pixels and the down button 21.
  down_->setGeometry(0, half, width(), height() - half);
}

}  // namespace window_scanner
