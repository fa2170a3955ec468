// The dialog's template: every control at its place in dialog units, in
// template order (which is the tab order), with its identifier as
// objectName.
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "scanner_dialog/dialog_units.h"
#include "scanner_dialog/main_dialog.h"

namespace scanner_dialog {

namespace {

// Kind picks which widget MakeControl builds. Through IsTabStop it also decides whether the
// control takes focus: statics, groups, the progress bar and the up-down control never do.
enum class Kind { kButton, kEdit, kUpDown, kList, kStatic, kGroup, kProgress, kRadio, kCheck };

// One control of the template: its identifier (made its objectName), its kind, its caption as
// UTF-8 and its rectangle in dialog units. MakeControl reads align only for edits and statics.
struct TemplateItem {
  int id;  // kUnnamedControlId: a control that nothing refers to
  Kind kind;
  const char* text;
  int x, y, w, h;
  Qt::Alignment align = Qt::AlignLeft;
};

// The main dialog, 413 x 264 dialog units.
constexpr int kDialogWidth = 413;
constexpr int kDialogHeight = 264;

// BuildControls walks this array front to back. An entry's place therefore sets the tab order
// among focusable controls and the stacking among siblings. The scan button comes first and so is
// the first tab stop, ahead of the start and end edits. Group boxes are lowered afterwards, so
// their place here never lifts them above what they frame.
const TemplateItem kTemplate[] = {
    {kScanButtonId, Kind::kButton, "扫描", 146, 53, 45, 13},
    {kStartEditId, Kind::kEdit, "", 11, 13, 63, 13, Qt::AlignHCenter},
    {kEndEditId, Kind::kEdit, "", 83, 13, 63, 13, Qt::AlignHCenter},
    {kPreviousBlockButtonId, Kind::kButton, "<<-", 145, 13, 18, 13},
    {kNextBlockButtonId, Kind::kButton, "+>>", 164, 13, 18, 13},
    {kSwitchInterfaceButtonId, Kind::kButton, "切换接口", 233, 13, 36, 13},
    {kSpeedEditId, Kind::kEdit, "", 282, 13, 27, 13, Qt::AlignRight},
    {kStopButtonId, Kind::kButton, "停止", 194, 53, 35, 13},
    {kSaveButtonId, Kind::kButton, "保存", 269, 53, 35, 13},
    {kClearButtonId, Kind::kButton, "清除", 232, 53, 35, 13},
    {kAboutButtonId, Kind::kButton, "关于", 400, 54, 6, 13},
    {kExitButtonId, Kind::kButton, "退出", 368, 53, 35, 13},
    {kSpeedSpinId, Kind::kUpDown, "", 310, 12, 10, 14},
    {kResultListId, Kind::kList, "", 7, 69, 399, 190},
    {kStatusTextId, Kind::kStatic, "static", 129, 28, 137, 8, Qt::AlignHCenter},
    {kRangeGroupId, Kind::kGroup, "IP地址范围", 7, 3, 265, 37},
    {kUnnamedControlId, Kind::kGroup, "速度级别", 279, 3, 44, 37},
    {kSpeedLabelId, Kind::kStatic, "A[0]", 283, 28, 36, 8, Qt::AlignHCenter},
    {kProgressBarId, Kind::kProgress, "", 8, 42, 397, 8},
    {kHostCounterId, Kind::kStatic, "hostnum", 14, 28, 110, 8, Qt::AlignHCenter},
    {kUnnamedControlId, Kind::kStatic, "->", 75, 15, 8, 8},
    {kClassBRadioId, Kind::kRadio, "B类", 184, 15, 21, 10},
    {kClassCRadioId, Kind::kRadio, "C类", 208, 15, 21, 10},
    {kStaticArpButtonId, Kind::kButton, "生成静态列表", 307, 53, 59, 13},
    {kFilterEditId, Kind::kEdit, "", 334, 13, 67, 13},
    {kUnnamedControlId, Kind::kGroup, "结果筛查", 332, 3, 72, 37},
    {kCaseCheckId, Kind::kCheck, "区分大小写", 335, 28, 63, 10},
    {kGroupLinkButtonId, Kind::kButton, "加入网络技术交流QQ群", 7, 53, 85, 13},
    {kPhoneLookupButtonId, Kind::kButton, "手机查MAC", 94, 53, 42, 13},
};

// Builds the widget for one entry, parented to the dialog so that Qt deletes it with the dialog.
// The caption is decoded from the entry's UTF-8 text.
QWidget* MakeControl(const TemplateItem& t, QWidget* parent) {
  const QString text = QString::fromUtf8(t.text);
  switch (t.kind) {
    case Kind::kButton: {
      auto* button = new QPushButton(text, parent);
      // The template has no default button (the dialog's own key handling
      // gives Enter to the focused button only).
      button->setAutoDefault(false);
      button->setDefault(false);
      return button;
    }
    case Kind::kEdit: {
      auto* edit = new CEdit(parent);
      // Edits keep the template's horizontal alignment and are centred vertically in their 13-unit
      // height.
      edit->setAlignment(t.align | Qt::AlignVCenter);
      return edit;
    }
    case Kind::kUpDown:
      return new CSpinButtonCtrl(parent);
    case Kind::kList:
      return new CSortListCtrl(parent);
    case Kind::kStatic: {
      auto* label = new QLabel(text, parent);
      // Statics are top-aligned and plain text, so captions such as "A[0]" or "->" are shown as
      // written and never read as markup.
      label->setAlignment(t.align | Qt::AlignTop);
      label->setTextFormat(Qt::PlainText);
      return label;
    }
    case Kind::kGroup: {
      auto* group = new QGroupBox(text, parent);
      // A frame only: the controls it frames are its siblings and lie above it.
      group->setAttribute(Qt::WA_TransparentForMouseEvents);
      group->setFocusPolicy(Qt::NoFocus);
      return group;
    }
    case Kind::kProgress: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);
      // The bar starts empty on a 0 to 100 range, with no number drawn over it.
      bar->setRange(0, 100);
      bar->setValue(0);
      return bar;
    }
    case Kind::kRadio:
      return new QRadioButton(text, parent);
    case Kind::kCheck:
      return new QCheckBox(text, parent);
  }
  return nullptr;
}

// The tab stops are the kinds a user types into, presses or selects from. The up-down control is
// not one, so Tab goes from the speed edit straight on to the stop button.
bool IsTabStop(Kind kind) {
  return kind == Kind::kButton || kind == Kind::kEdit || kind == Kind::kRadio || kind == Kind::kCheck ||
         kind == Kind::kList;
}

}  // namespace

// Lays out the template, then keeps typed pointers to the controls that the handlers in the other
// files read (resultList, startEdit and the rest).
void CMACDlg::BuildControls() {
  // The returned units convert each template rectangle, given in dialog units, into pixels for
  // this dialog.
  const DialogUnits units = SetUpDialogFrame(this, 9, QSize(kDialogWidth, kDialogHeight));

  QWidget* previousTabStop = nullptr;
  for (const TemplateItem& t : kTemplate) {
    QWidget* control = MakeControl(t, this);
    // The identifier as a decimal string is the name that Control(id) uses below to find the
    // widget again.
    if (t.id != -1) control->setObjectName(QString::number(t.id));
    control->setGeometry(units.MapRect(QRect(t.x, t.y, t.w, t.h)));
    if (IsTabStop(t.kind)) {
      control->setFocusPolicy(Qt::StrongFocus);
      // Chaining each tab stop after the previous one gives Tab the template's order: scan, start
      // edit, end edit, <<-, +>>, and so on.
      if (previousTabStop) setTabOrder(previousTabStop, control);
      previousTabStop = control;
    } else {
      control->setFocusPolicy(Qt::NoFocus);
    }
    // Lowering each group box puts it under every sibling, including those created before it. A
    // frame therefore never covers the controls inside it, and with its mouse transparency the
    // clicks reach them.
    if (t.kind == Kind::kGroup) control->lower();
  }
  // The about button keeps its template place (6 units wide at x 400) but is hidden, so neither
  // the mouse nor Tab reaches it.
  Control(kAboutButtonId)->setVisible(false);

  // qobject_cast gives nullptr when the widget is not of the cast type. The kinds in kTemplate
  // match each cast: kList builds a CSortListCtrl, kEdit a CEdit, kUpDown a CSpinButtonCtrl.
  resultList = qobject_cast<CSortListCtrl*>(Control(kResultListId));
  startEdit = qobject_cast<CEdit*>(Control(kStartEditId));
  endEdit = qobject_cast<CEdit*>(Control(kEndEditId));
  progressBar = qobject_cast<QProgressBar*>(Control(kProgressBarId));
  speedSpin = qobject_cast<CSpinButtonCtrl*>(Control(kSpeedSpinId));
  caseCheck = qobject_cast<QCheckBox*>(Control(kCaseCheckId));
  classBRadio_ = qobject_cast<QRadioButton*>(Control(kClassBRadioId));
  classCRadio_ = qobject_cast<QRadioButton*>(Control(kClassCRadioId));

  // The speed level edit takes digits only.
  auto* speedEdit = qobject_cast<CEdit*>(Control(kSpeedEditId));
  // Any run of digits, including the empty text, passes the validator. The 1 to 5 level range is
  // not checked here.
  speedEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), speedEdit));

  // The window manager owns the title bar's menu, so the about item lives in
  // the context menu of the dialog's own area.
  systemMenu_ = new QMenu(this);
  // The menu is parented to the dialog, so it is deleted with it; its name lets it be found like
  // the controls.
  systemMenu_->setObjectName(QStringLiteral("systemMenu"));
}

}  // namespace scanner_dialog
