#pragma once
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QTimer>
#include <optional>

namespace scanner_dialog {

// What a link keeps between the labels it is bound to: its colours, target,
// modes, cursor and whether its last open succeeded.
struct HyperLinkState {
  static constexpr int UnderlineOnHover = -1;
  static constexpr int UnderlineNever = 0;
  static constexpr int UnderlineAlways = 1;

  QColor linkColour{0, 0, 255};
  QColor visitedColour{200, 15, 220};
  QColor hoverColour{255, 0, 0};
  bool hovering = false;
  bool visited = false;
  int underlineMode = UnderlineOnHover;
  bool autoSize = true;
  QString linkTarget;
  std::optional<QCursor> linkCursor;  // none: the label shows the cursor its parent shows
};

// The about box's link: lives for the whole run; each about box binds its
// label to it anew.
extern HyperLinkState aboutLink;

// A static text that works as a link: drawn in the link colour, red and
// underlined while the mouse is over it (the end of a hover is found by
// polling the cursor every 100 ms), with a pointing-hand cursor; a click
// opens the target through the desktop and, after a successful open, the
// text keeps the visited colour. A failed open beeps and says why.
class CHyperLink : public QLabel {
  Q_OBJECT

 public:
  static constexpr int kHoverPollMs = 100;

  // Binds the label to the state: the label's text, geometry and alignment
  // must be set. An empty target takes the text; an empty text shows the target.
  CHyperLink(HyperLinkState& state, const QString& text, const QRect& geometry, Qt::Alignment alignment,
             QWidget* parent);

  void SetLinkTarget(const QString& target);
  QString GetLinkTarget() const { return state_.linkTarget; }
  // A hover colour that is not valid takes the palette's highlight colour.
  void SetLinkColours(const QColor& link, const QColor& visited, const QColor& hover);
  QColor GetLinkColour() const { return state_.linkColour; }
  QColor GetVisitedColour() const { return state_.visitedColour; }
  QColor GetHoverColour() const { return state_.hoverColour; }
  void SetVisited(bool visited);
  bool IsVisited() const { return state_.visited; }
  void SetLinkCursor(const std::optional<QCursor>& cursor);
  std::optional<QCursor> GetLinkCursor() const { return state_.linkCursor; }
  void SetUnderlineMode(int mode);
  int GetUnderlineMode() const { return state_.underlineMode; }
  void SetAutoSize(bool autoSize);
  bool GetAutoSize() const { return state_.autoSize; }
  bool IsHovering() const { return state_.hovering; }

  // Sizes the label to its text in the underlined font, keeping the edge
  // that its alignment keeps (both edges move alike when centred).
  void FitToText();
  // The platform's pointing-hand cursor, unless a cursor is set already.
  void LoadLinkCursor();
  // The colour that the text is drawn in now.
  QColor TextColour() const;

  // The box of a failed open, with the code's text.
  static void ShowOpenError(int code, QWidget* owner);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void OnTimer();
  void OnLinkClicked();

  struct Press {
    quint64 time;
    QPoint at;
  };

  HyperLinkState& state_;
  std::optional<Press> lastPress_;  // the press that opened last
  QFont normalFont_;
  QFont underlineFont_;
  QTimer hoverTimer_;
};

}  // namespace scanner_dialog
