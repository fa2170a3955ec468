// The window's controls: one row each, in creation order (which is their
// stacking order and the focus chain's start), with the object name that
// tests and outside drivers find them by.
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <map>
#include <string_view>

#include "ui_common/spin_arrows.h"
#include "window_scanner/scan_window.h"
#include "window_scanner/window_logic.h"
#include "window_scanner/window_texts.h"

namespace window_scanner {

namespace {

enum class Kind { kGroup, kEdit, kLabel, kSpin, kButton, kProgress, kGrid };

// What a row asks beyond its kind's defaults.
enum Flag : unsigned {
  kNoFlags = 0,
  kOctetDigits = 1 << 0,  // up to kOctetBoxMaxLength typed digits
  kAnyDigits = 1 << 1,    // typed digits only, any number of them
  kReadOnly = 1 << 2,     // shows what the program found; focus by click only
  kDisabled = 1 << 3,
};

struct ControlRow {
  Kind kind;
  const char* name;
  const char* parent;  // the object name of an earlier row; nullptr: the window
  QRect geometry;
  const char* text = "";
  Qt::Alignment alignment = {};  // none: the kind's own
  int fontPixels = 0;            // 0: the window's font
  unsigned flags = kNoFlags;
};

// The octet boxes take at most 3 typed digits. The limit is a validator,
// not a maximum length, because a line edit would cut the texts that the
// program writes too, and the spin has no upper bound.
constexpr int kOctetBoxMaxLength = 3;

constexpr Qt::Alignment kRightCentred = Qt::AlignRight | Qt::AlignVCenter;
constexpr const char* kWindow = nullptr;
constexpr const char* kRangeBox = "分组框1";
constexpr const char* kAboutPanel = "分组框2";

const ControlRow kControls[] = {
    {Kind::kGroup, kRangeBox, kWindow, {8, 8, 312, 64}, "扫描IP地址范围"},
    {Kind::kEdit, "编辑框1", kRangeBox, {16, 24, 48, 24}, "192", Qt::AlignCenter, 16, kOctetDigits},
    {Kind::kEdit, "编辑框2", kRangeBox, {64, 24, 48, 24}, "168", Qt::AlignCenter, 16, kOctetDigits},
    {Kind::kEdit, "编辑框3", kRangeBox, {112, 24, 48, 24}, "3", Qt::AlignCenter, 16, kOctetDigits},
    {Kind::kEdit, "编辑框4", kRangeBox, {160, 24, 48, 24}, "1", Qt::AlignCenter, 16, kOctetDigits},
    {Kind::kEdit, "编辑框5", kRangeBox, {224, 24, 48, 24}, "254", Qt::AlignCenter, 16, kAnyDigits},
    {Kind::kEdit, "编辑框6", kWindow, {440, 8, 112, 24}, "", kRightCentred, 14, kReadOnly},
    {Kind::kEdit, "编辑框7", kWindow, {440, 40, 112, 24}, "", kRightCentred, 14, kReadOnly},
    {Kind::kGroup, kAboutPanel, kWindow, {128, 16, 376, 536}, "关于本工具"},
    {Kind::kLabel, "标签1", kRangeBox, {208, 24, 16, 24}, "-", Qt::AlignCenter},
    {Kind::kLabel, "标签2", kWindow, {336, 3, 104, 32}, "此电脑IP地址：", kRightCentred, 14},
    {Kind::kLabel, "标签3", kWindow, {336, 38, 104, 32}, "此电脑网关：", kRightCentred, 14},
    {Kind::kLabel, "标签4", kWindow, {176, 80, 464, 32}, "", Qt::AlignLeft | Qt::AlignVCenter, 12},
    {Kind::kLabel, "标签5", kAboutPanel, {16, 24, 344, 504}, "", Qt::AlignLeft | Qt::AlignTop, 16},
    {Kind::kSpin, "调节器1", kRangeBox, {280, 16, 20, 40}},
    {Kind::kButton, "按钮1", kWindow, {8, 80, 72, 32}, "扫描"},
    {Kind::kButton, "按钮2", kWindow, {560, 24, 72, 32}, "关于"},
    {Kind::kButton, "按钮3", kWindow, {88, 80, 72, 32}, "保存", {}, 0, kDisabled},
    {Kind::kProgress, "进度条1", kWindow, {8, 120, 632, 24}},
    // The column widths are counted for a 12-pixel font.
    {Kind::kGrid, "高级表格1", kWindow, {8, 152, 632, 400}, "", {}, 12},
};

QFont PixelFont(int pixels) {
  QFont font;
  font.setPixelSize(pixels);
  font.setWeight(QFont::Normal);
  return font;
}

QWidget* MakeControl(const ControlRow& row, QWidget* parent) {
  const QString text = QString::fromUtf8(row.text);
  switch (row.kind) {
    case Kind::kGroup:
      return new QGroupBox(text, parent);
    case Kind::kEdit: {
      auto* edit = new QLineEdit(text, parent);
      edit->setAlignment(row.alignment);
      if ((row.flags & kReadOnly) != 0) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus);
      }
      return edit;
    }
    case Kind::kLabel: {
      auto* label = new QLabel(text, parent);
      label->setAlignment(row.alignment);
      // Texts are shown as they are: a saved file's path may hold "<b>".
      label->setTextFormat(Qt::PlainText);
      return label;
    }
    case Kind::kSpin:
      return new ui_common::SpinArrows(parent);
    case Kind::kButton:
      return new QPushButton(text, parent);
    case Kind::kProgress: {
      auto* bar = new QProgressBar(parent);
      bar->setRange(0, kProgressDefaultMax);
      bar->setValue(0);
      bar->setTextVisible(false);
      return bar;
    }
    case Kind::kGrid:
      return new QTableWidget(parent);
  }
  return nullptr;
}

// Draws the header row's titles centred in their whole cells. The style's
// own item text keeps a margin on each side and ends a title that does not
// fit between them in "...", which cuts "延时ms" in its 46 pixels.
class HeaderRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (index.row() != 0) return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString title = cell.text;
    cell.text.clear();
    QStyle* style = cell.widget != nullptr ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);  // background
    painter->save();
    painter->setClipRect(cell.rect);
    painter->setFont(cell.font);
    const bool selected = cell.state.testFlag(QStyle::State_Selected);
    style->drawItemText(painter, cell.rect, Qt::AlignCenter, cell.palette, true, title,
                        selected ? QPalette::HighlightedText : QPalette::Text);
    painter->restore();
  }
};

}  // namespace

void ScanWindow::BuildControls() {
  auto* octetDigits = new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kOctetBoxMaxLength)), this);
  auto* anyDigits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  std::map<std::string_view, QWidget*> made;
  for (const ControlRow& row : kControls) {
    QWidget* control = MakeControl(row, row.parent != nullptr ? made.at(row.parent) : this);
    control->setObjectName(QString::fromUtf8(row.name));
    control->setGeometry(row.geometry);
    if (row.fontPixels != 0) control->setFont(PixelFont(row.fontPixels));
    if ((row.flags & kDisabled) != 0) control->setEnabled(false);
    if ((row.flags & kOctetDigits) != 0) static_cast<QLineEdit*>(control)->setValidator(octetDigits);
    if ((row.flags & kAnyDigits) != 0) static_cast<QLineEdit*>(control)->setValidator(anyDigits);
    made[row.name] = control;
  }
  auto take = [&made]<class T>(T*& member, const char* name) {
    member = dynamic_cast<T*>(made.at(name));
    if (member == nullptr) qFatal("control %s is not of its member's kind", name);
  };
  take(rangeBox_, kRangeBox);
  take(octetEdits_[0], "编辑框1");
  take(octetEdits_[1], "编辑框2");
  take(octetEdits_[2], "编辑框3");
  take(firstValueEdit_, "编辑框4");
  take(lastValueEdit_, "编辑框5");
  take(ownAddressEdit_, "编辑框6");
  take(gatewayEdit_, "编辑框7");
  take(aboutPanel_, kAboutPanel);
  take(dashLabel_, "标签1");
  take(ownAddressTitle_, "标签2");
  take(gatewayTitle_, "标签3");
  take(statusLabel_, "标签4");
  take(aboutText_, "标签5");
  take(spin_, "调节器1");
  take(scanButton_, "按钮1");
  take(aboutButton_, "按钮2");
  take(saveButton_, "按钮3");
  take(progress_, "进度条1");
  take(grid_, "高级表格1");

  const std::array<QLineEdit*, 5> chain = RangeEdits();
  for (int i = 0; i < 4; ++i) {
    chain[i]->installEventFilter(this);
    // Only the user's typing hands the focus on; texts the program writes
    // (adapter detection, the spin) leave it where it is.
    connect(chain[i], &QLineEdit::textEdited, this, [this, i](const QString& text) {
      if (MovesFocusOnContent(text)) MoveFocusFrom(i);
    });
  }

  // Qt shows a line break for LF; the CR of each CR LF has no glyph.
  aboutText_->setText(QString::fromUtf8(kAboutText).remove(QLatin1Char('\r')));
  aboutText_->installEventFilter(this);

  spin_->SetOnStep([this](int step) { OnOctet3Spin(step); });

  connect(scanButton_, &QPushButton::clicked, this, [this] { StartScan(); });
  connect(aboutButton_, &QPushButton::clicked, this, [this] { OnAboutClick(); });
  connect(saveButton_, &QPushButton::clicked, this, [this] { SaveResults(); });

  // Row 0 is the grid's own header row, so Qt's headers stay hidden.
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(22);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setItemDelegate(new HeaderRowDelegate(grid_));

  fileDialog_ = new QFileDialog(this);
  fileDialog_->setObjectName(QString::fromUtf8("通用对话框1"));
  fileDialog_->setOption(QFileDialog::DontUseNativeDialog);

  // The about panel covers the other controls while it is shown.
  aboutPanel_->setAutoFillBackground(true);
  aboutPanel_->installEventFilter(this);
  aboutPanel_->hide();
  aboutPanel_->raise();

  // Tab order: the boxes of the range, then the buttons and the grid.
  for (int i = 0; i < 4; ++i) setTabOrder(chain[i], chain[i + 1]);
  setTabOrder(lastValueEdit_, aboutButton_);
  setTabOrder(aboutButton_, scanButton_);
  setTabOrder(scanButton_, saveButton_);
  setTabOrder(saveButton_, grid_);
}

}  // namespace window_scanner
