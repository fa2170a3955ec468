/*
 * Draws a label as a link whose look lives in a HyperLinkState that can outlive the label. The
 * colour is read from that state at each paint, and mouse moves start a hover. A 100 ms timer
 * polls the cursor to end the hover. A left press opens the target through the desktop, sets the
 * visited flag on success, or beeps and shows the error text. The constructor needs the fonts in
 * place before FitToText measures the text.
 */
#include "scanner_dialog/hyper_link.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "scanner_dialog/desktop_opener.h"
#include "scanner_dialog/message_box.h"

namespace scanner_dialog {

HyperLinkState aboutLink;

CHyperLink::CHyperLink(HyperLinkState& state, const QString& text, const QRect& geometry, Qt::Alignment alignment,
                       QWidget* parent)
    : QLabel(text, parent), state_(state) {
  setTextFormat(Qt::PlainText);
  setGeometry(geometry);
  setAlignment(alignment);
  setMouseTracking(true);
  hoverTimer_.setInterval(kHoverPollMs);
  connect(&hoverTimer_, &QTimer::timeout, this, &CHyperLink::OnTimer);

  // The target is taken from the text first, so an empty text and an empty target both stay empty.
  if (state_.linkTarget.isEmpty()) state_.linkTarget = this->text();
  if (this->text().isEmpty()) setText(state_.linkTarget);
  normalFont_ = font();
  underlineFont_ = font();
  underlineFont_.setUnderline(true);
  // A label is bound while the mouse is elsewhere; a hover of an earlier
  // label ended with its window.
  state_.hovering = false;
  // This has to come after the two fonts are set, since FitToText measures in underlineFont_.
  FitToText();
  LoadLinkCursor();
  SetUnderlineMode(HyperLinkState::UnderlineOnHover);
}

void CHyperLink::SetLinkTarget(const QString& target) {
  state_.linkTarget = target;
  FitToText();
}

void CHyperLink::SetLinkColours(const QColor& link, const QColor& visited, const QColor& hover) {
  state_.linkColour = link;
  state_.visitedColour = visited;
  state_.hoverColour = hover.isValid() ? hover : palette().color(QPalette::Highlight);
  update();
}

void CHyperLink::SetVisited(bool visited) {
  state_.visited = visited;
  update();
}

void CHyperLink::SetLinkCursor(const std::optional<QCursor>& cursor) {
  state_.linkCursor = cursor;
  if (!state_.linkCursor) LoadLinkCursor();
  // A null cursor is replaced by the pointing hand inside LoadLinkCursor, so the dereference has a
  // value.
  setCursor(*state_.linkCursor);
}

void CHyperLink::SetUnderlineMode(int mode) {
  if (mode == state_.underlineMode) return;
  setFont(mode == HyperLinkState::UnderlineAlways ? underlineFont_ : normalFont_);
  update();
  state_.underlineMode = mode;
}

void CHyperLink::SetAutoSize(bool autoSize) {
  state_.autoSize = autoSize;
  FitToText();
}

void CHyperLink::FitToText() {
  if (!state_.autoSize) return;
  // The new frame is the text size plus the margins that lie between the geometry and the contents
  // rectangle.
  const QSize textSize = QFontMetrics(underlineFont_).size(Qt::TextSingleLine, text());
  const QRect contents = contentsRect();
  const int width = textSize.width() + (this->width() - contents.width());
  const int height = textSize.height() + (this->height() - contents.height());
  QRect frame = geometry();
  const Qt::Alignment align = alignment();
  if (align & Qt::AlignVCenter) {
    // For example, a frame 30 high and a text height of 20 moves the top down 5.
    frame.setTop(frame.top() + (frame.height() - height) / 2);
  }
  frame.setHeight(height);
  if (align & Qt::AlignHCenter) {
    frame.setLeft(frame.left() + (frame.width() - width) / 2);
    frame.setWidth(width);
  } else if (align & Qt::AlignRight) {
    // The right edge stays put: a frame from left 100 with width 80 has its right edge at 179, and
    // a width of 50 sets left to 179 + 1 - 50 = 130.
    frame.setLeft(frame.right() + 1 - width);
  } else {
    frame.setWidth(width);
  }
  setGeometry(frame);
}

void CHyperLink::LoadLinkCursor() {
  if (!state_.linkCursor) state_.linkCursor = QCursor(Qt::PointingHandCursor);
  setCursor(*state_.linkCursor);
}

QColor CHyperLink::TextColour() const {
  if (state_.hovering) return state_.hoverColour;
  return state_.visited ? state_.visitedColour : state_.linkColour;
}

void CHyperLink::paintEvent(QPaintEvent*) {
  // The colour is taken at each paint, from the state as it is then.
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  painter.setPen(TextColour());
  painter.setFont(font());
  painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, text());
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event) {
  // Only the first move of a hover underlines the text, repaints and starts the poll. Later moves
  // pass straight to QLabel.
  if (!state_.hovering) {
    state_.hovering = true;
    if (state_.underlineMode == HyperLinkState::UnderlineOnHover) setFont(underlineFont_);
    update();
    hoverTimer_.start();
  }
  QLabel::mouseMoveEvent(event);
}

void CHyperLink::OnTimer() {
  // Polled, since a label learns of no leave when the mouse moves off fast.
  if (rect().contains(mapFromGlobal(QCursor::pos()))) return;
  state_.hovering = false;
  hoverTimer_.stop();
  // With UnderlineAlways the underlined font stays after the hover ends.
  if (state_.underlineMode != HyperLinkState::UnderlineAlways) setFont(normalFont_);
  update();
}

void CHyperLink::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QLabel::mousePressEvent(event);
    return;
  }
  // The second press of a double click is no second click: one open.
  const bool secondOfDouble = lastPress_ && event->timestamp() - lastPress_->time < quint64(QApplication::doubleClickInterval()) &&
                              (event->position().toPoint() - lastPress_->at).manhattanLength() < QApplication::startDragDistance();
  lastPress_.reset();
  if (secondOfDouble) return;
  lastPress_ = Press{event->timestamp(), event->position().toPoint()};
  OnLinkClicked();
}

// This is accepted without calling the base handler, so the double-click event opens nothing and
// goes no further.
void CHyperLink::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void CHyperLink::OnLinkClicked() {
  state_.hovering = false;  // no repaint here; the timer runs on
  const int r = OpenLinkTarget(state_.linkTarget.toStdString());
  // Codes above 32 count as a successful open. Any other code goes to the error box with its text.
  if (r > 32) {
    SetVisited(true);
    return;
  }
  state_.visited = false;  // shown at the next paint
  QApplication::beep();
  ShowOpenError(r, window());
}

void CHyperLink::ShowOpenError(int code, QWidget* owner) {
  ShowMessageBox(owner, QStringLiteral("Unable to open hyperlink:\n\n") + QString::fromStdString(OpenErrorText(code)),
                 BoxIcon::kWarning);
}

}  // namespace scanner_dialog
