#include "scanner_dialog/message_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <algorithm>

namespace scanner_dialog {

namespace {

MessageBoxHandler& InstalledHandler() {
  static MessageBoxHandler handler;
  return handler;
}

// The text with everything before its last line cut after `keep`
// characters and a mark in a line of its own: the last line, a box's
// question, stays whole.
QString CutBeforeLastLine(const QString& text, qsizetype keep) {
  static const QString kCutMark = QStringLiteral("……（内容过长，未全部显示）");
  qsizetype lastLine = text.lastIndexOf(u'\n');
  if (lastLine < 0) lastLine = text.size();
  keep = std::clamp<qsizetype>(keep, 0, lastLine);
  if (keep > 0 && text[keep - 1].isHighSurrogate()) --keep;
  QString kept = text.left(keep);
  while (!kept.isEmpty() && kept.back().isSpace()) kept.chop(1);
  return kept + u'\n' + kCutMark + text.mid(lastLine);
}

// What the window manager puts around a window, as far as it is known: for
// the owner, which is on the screen already, and for the box once it is.
QSize FrameExtra(const QWidget* window) {
  return window->frameGeometry().size() - window->geometry().size();
}

// A box never grows beyond the screen's free area, or its buttons could not
// be reached with the mouse. QMessageBox sizes itself to its text as it is
// shown; a text too long for the screen (a banner file's note may run to
// 64 KiB) is then cut to the longest beginning that fits, before its last
// line, and the box is placed again, wholly on the screen.
class ScreenFittingBox final : public QMessageBox {
 public:
  ScreenFittingBox(Icon icon, const QString& caption, const QString& text, StandardButtons buttons, QWidget* owner)
      : QMessageBox(icon, caption, text, buttons, owner), text_(text) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (!FitsScreen()) {
      // fits: a length kept that fits (or nothing); tooLong: one that does not.
      qsizetype fits = 0;
      qsizetype tooLong = text_.size();
      while (tooLong - fits > 1) {
        const qsizetype middle = fits + (tooLong - fits) / 2;
        setText(CutBeforeLastLine(text_, middle));
        if (FitsScreen()) {
          fits = middle;
        } else {
          tooLong = middle;
        }
      }
      setText(CutBeforeLastLine(text_, fits));
      adjustPosition(parentWidget());
    }
    KeepOnScreen();
  }

 private:
  QSize FrameSize() const {
    QSize extra = FrameExtra(this);
    if (parentWidget() != nullptr) extra = extra.expandedTo(FrameExtra(parentWidget()->window()));
    return size() + extra;
  }

  bool FitsScreen() const {
    const QSize frame = FrameSize();
    const QSize available = screen()->availableGeometry().size();
    return frame.width() <= available.width() && frame.height() <= available.height();
  }

  // Centred on its owner near the screen's edge, the box would hang over it.
  void KeepOnScreen() {
    const QRect available = screen()->availableGeometry();
    const QSize frame = FrameSize();
    const int x = std::max(available.left(), std::min(pos().x(), available.right() + 1 - frame.width()));
    const int y = std::max(available.top(), std::min(pos().y(), available.bottom() + 1 - frame.height()));
    move(x, y);
  }

  const QString text_;
};

BoxAnswer RunQMessageBox(const MessageBoxRequest& request) {
  QMessageBox::Icon icon = QMessageBox::Warning;
  if (request.icon == BoxIcon::kQuestion) icon = QMessageBox::Question;
  if (request.icon == BoxIcon::kInformation) icon = QMessageBox::Information;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  if (request.buttons == BoxButtons::kOkCancel) buttons = QMessageBox::Ok | QMessageBox::Cancel;
  if (request.buttons == BoxButtons::kYesNo) buttons = QMessageBox::Yes | QMessageBox::No;
  ScreenFittingBox box(icon, request.caption, request.text, buttons, request.owner);
  // Texts from outside (a banner file's note) must not be read as markup.
  box.setTextFormat(Qt::PlainText);
  switch (box.exec()) {
    case QMessageBox::Cancel:
      return BoxAnswer::kCancel;
    case QMessageBox::Yes:
      return BoxAnswer::kYes;
    case QMessageBox::No:
      return BoxAnswer::kNo;
    default:
      // Esc or the close box of a Yes/No box gives no: only a Yes goes on.
      return request.buttons == BoxButtons::kYesNo ? BoxAnswer::kNo : BoxAnswer::kOk;
  }
}

}  // namespace

BoxAnswer ShowMessageBox(QWidget* owner, const QString& text, BoxIcon icon, BoxButtons buttons) {
  const MessageBoxRequest request{owner, ApplicationName(), text, icon, buttons};
  const MessageBoxHandler& handler = InstalledHandler();
  return handler ? handler(request) : RunQMessageBox(request);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler previous = std::move(InstalledHandler());
  InstalledHandler() = std::move(handler);
  return previous;
}

QString ApplicationName() {
  // The name the program was started under (argv[0]), not the file that
  // the kernel ran: a copy reached through a symbolic link keeps its own
  // caption and profile.
  const QStringList arguments = QCoreApplication::arguments();
  const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.constFirst()).completeBaseName();
  return name.isEmpty() ? QStringLiteral("Lantrova") : name;
}

}  // namespace scanner_dialog
