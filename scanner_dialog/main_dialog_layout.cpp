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

namespace {

enum class Kind { Button, Edit, UpDown, List, Static, Group, Progress, Radio, Check };

struct TemplateItem {
  int id;  // -1: a control that nothing refers to
  Kind kind;
  const char* text;
  int x, y, w, h;
  Qt::Alignment align = Qt::AlignLeft;
};

// The main dialog, 413 x 264 dialog units.
constexpr int kDialogWidth = 413;
constexpr int kDialogHeight = 264;

const TemplateItem kTemplate[] = {
    {1000, Kind::Button, "扫描", 146, 53, 45, 13},
    {1007, Kind::Edit, "", 11, 13, 63, 13, Qt::AlignHCenter},
    {1013, Kind::Edit, "", 83, 13, 63, 13, Qt::AlignHCenter},
    {1038, Kind::Button, "<<-", 145, 13, 18, 13},
    {1039, Kind::Button, "+>>", 164, 13, 18, 13},
    {1058, Kind::Button, "切换接口", 233, 13, 36, 13},
    {1027, Kind::Edit, "", 282, 13, 27, 13, Qt::AlignRight},
    {1018, Kind::Button, "停止", 194, 53, 35, 13},
    {1017, Kind::Button, "保存", 269, 53, 35, 13},
    {1016, Kind::Button, "清除", 232, 53, 35, 13},
    {1012, Kind::Button, "关于", 400, 54, 6, 13},
    {1010, Kind::Button, "退出", 368, 53, 35, 13},
    {1028, Kind::UpDown, "", 310, 12, 10, 14},
    {1015, Kind::List, "", 7, 69, 399, 190},
    {1022, Kind::Static, "static", 129, 28, 137, 8, Qt::AlignHCenter},
    {1059, Kind::Group, "IP地址范围", 7, 3, 265, 37},
    {-1, Kind::Group, "速度级别", 279, 3, 44, 37},
    {1029, Kind::Static, "A[0]", 283, 28, 36, 8, Qt::AlignHCenter},
    {1030, Kind::Progress, "", 8, 42, 397, 8},
    {1037, Kind::Static, "hostnum", 14, 28, 110, 8, Qt::AlignHCenter},
    {-1, Kind::Static, "->", 75, 15, 8, 8},
    {1077, Kind::Radio, "B类", 184, 15, 21, 10},
    {1078, Kind::Radio, "C类", 208, 15, 21, 10},
    {1079, Kind::Button, "生成静态列表", 307, 53, 59, 13},
    {1080, Kind::Edit, "", 334, 13, 67, 13},
    {-1, Kind::Group, "结果筛查", 332, 3, 72, 37},
    {1082, Kind::Check, "区分大小写", 335, 28, 63, 10},
    {1085, Kind::Button, "加入网络技术交流QQ群", 7, 53, 85, 13},
    {1086, Kind::Button, "手机查MAC", 94, 53, 42, 13},
};

QWidget* MakeControl(const TemplateItem& t, QWidget* parent) {
  const QString text = QString::fromUtf8(t.text);
  switch (t.kind) {
    case Kind::Button: {
      auto* button = new QPushButton(text, parent);
      // The template has no default button (the dialog's own key handling
      // gives Enter to the focused button only).
      button->setAutoDefault(false);
      button->setDefault(false);
      return button;
    }
    case Kind::Edit: {
      auto* edit = new CEdit(parent);
      edit->setAlignment(t.align | Qt::AlignVCenter);
      return edit;
    }
    case Kind::UpDown:
      return new CSpinButtonCtrl(parent);
    case Kind::List:
      return new CSortListCtrl(parent);
    case Kind::Static: {
      auto* label = new QLabel(text, parent);
      label->setAlignment(t.align | Qt::AlignTop);
      label->setTextFormat(Qt::PlainText);
      return label;
    }
    case Kind::Group: {
      auto* group = new QGroupBox(text, parent);
      // A frame only: the controls it frames are its siblings and lie above it.
      group->setAttribute(Qt::WA_TransparentForMouseEvents);
      group->setFocusPolicy(Qt::NoFocus);
      return group;
    }
    case Kind::Progress: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);
      bar->setRange(0, 100);
      bar->setValue(0);
      return bar;
    }
    case Kind::Radio:
      return new QRadioButton(text, parent);
    case Kind::Check:
      return new QCheckBox(text, parent);
  }
  return nullptr;
}

bool IsTabStop(Kind kind) {
  return kind == Kind::Button || kind == Kind::Edit || kind == Kind::Radio || kind == Kind::Check ||
         kind == Kind::List;
}

}  // namespace

void CMACDlg::BuildControls() {
  const DialogUnits units = SetUpDialogFrame(this, 9, QSize(kDialogWidth, kDialogHeight));

  QWidget* previousTabStop = nullptr;
  for (const TemplateItem& t : kTemplate) {
    QWidget* control = MakeControl(t, this);
    if (t.id != -1) control->setObjectName(QString::number(t.id));
    control->setGeometry(units.MapRect(QRect(t.x, t.y, t.w, t.h)));
    if (IsTabStop(t.kind)) {
      control->setFocusPolicy(Qt::StrongFocus);
      if (previousTabStop) setTabOrder(previousTabStop, control);
      previousTabStop = control;
    } else {
      control->setFocusPolicy(Qt::NoFocus);
    }
    if (t.kind == Kind::Group) control->lower();
  }
  Control(1012)->setVisible(false);

  resultList = findChild<CSortListCtrl*>(QStringLiteral("1015"));
  startEdit = findChild<CEdit*>(QStringLiteral("1007"));
  endEdit = findChild<CEdit*>(QStringLiteral("1013"));
  progressBar = findChild<QProgressBar*>(QStringLiteral("1030"));
  speedSpin = findChild<CSpinButtonCtrl*>(QStringLiteral("1028"));
  caseCheck = findChild<QCheckBox*>(QStringLiteral("1082"));
  classBRadio = findChild<QRadioButton*>(QStringLiteral("1077"));
  classCRadio = findChild<QRadioButton*>(QStringLiteral("1078"));

  // The speed level edit takes digits only.
  auto* speedEdit = findChild<CEdit*>(QStringLiteral("1027"));
  speedEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), speedEdit));

  // The window manager owns the title bar's menu, so the about item lives in
  // the context menu of the dialog's own area.
  systemMenu = new QMenu(this);
  systemMenu->setObjectName(QStringLiteral("systemMenu"));
}
