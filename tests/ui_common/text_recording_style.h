#pragma once
// Records the texts a widget paints and the room each has, so that a test
// can tell whether a text shows whole: the style's own item text gets the
// cell less a margin on each side (and is cut with "..." when wider); a
// text drawn on its own (a label's, a header's) gets the rectangle it is
// given. Measured with the font the painter holds, as the text is drawn.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionViewItem>
#include <map>

namespace test_support {

class TextRecordingStyle : public QProxyStyle {
 public:
  struct Painted {
    QFont font;
    int room;
  };
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
    if (element == CE_ItemViewItem && item != nullptr && !item->text.isEmpty()) {
      const int margin = pixelMetric(PM_FocusFrameHMargin, option, widget) + 1;
      painted[item->text] = {item->font, item->rect.width() - 2 * margin};
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
  void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                    const QString& text, QPalette::ColorRole role) const override {
    painted[text] = {painter->font(), rect.width()};
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
  }
  mutable std::map<QString, Painted> painted;
};

// Shows `text` in the label, paints it, and tells whether the text was
// painted whole within the room the label gave it. The label keeps the text.
inline testing::AssertionResult ShowsWhole(QLabel* label, const QString& text) {
  TextRecordingStyle style;
  label->setText(text);
  label->setStyle(&style);
  label->grab();
  label->setStyle(nullptr);  // the label does not own the style
  const auto painted = style.painted.find(text);
  if (painted == style.painted.end()) return testing::AssertionFailure() << "not painted: " << text.toStdString();
  const int width = QFontMetrics(painted->second.font).horizontalAdvance(text);
  if (width > painted->second.room) {
    return testing::AssertionFailure() << text.toStdString() << " is " << width << " pixels wide, its room "
                                       << painted->second.room;
  }
  return testing::AssertionSuccess() << text.toStdString() << ": " << width << " of " << painted->second.room;
}

}  // namespace test_support
