#include "window_scanner/scan_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "platform/net_means.h"
#include "ui_common/net_helper_texts.h"
#include "ui_common/spin_arrows.h"
#include "window_scanner/vendor_table_text.h"
#include "window_scanner/window_icon.h"
#include "window_scanner/window_logic.h"
#include "window_scanner/window_texts.h"

namespace window_scanner {

namespace {

// The window's client area; with the usual frame this is an outer size of
// about 652 x 589 pixels.
constexpr int kClientWidth = 644;
constexpr int kClientHeight = 558;
constexpr int kWindowLeft = 50;
constexpr int kWindowTop = 50;
constexpr int kOctetBoxMaxLength = 3;
constexpr int kSelectOnMove = 3;

QFont PixelFont(int pixels) {
  QFont font;
  font.setPixelSize(pixels);
  font.setWeight(QFont::Normal);
  return font;
}

QString Utf8(const char* text) { return QString::fromUtf8(text); }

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

ScanWindow::ScanWindow(const ProbeServices& net, AdapterSource adapters,
                       std::string_view vendorTableText, ScanPacing pacing, QWidget* parent)
    : QWidget(parent),
      shared_(std::make_shared<ScanShared>(ui_common::UiHandoff(this))),
      adapters_(std::move(adapters)),
      vendorTableText_(vendorTableText.empty()
                           ? std::string_view(VendorTableText, VendorTableTextSize)
                           : vendorTableText) {
  shared_->net = net;
  shared_->pacing = pacing;
  shared_->window = this;
  setWindowTitle(Utf8(kWindowCaption));
  setWindowIcon(WindowIcon());
  move(kWindowLeft, kWindowTop);
  setFixedSize(kClientWidth, kClientHeight);
  BuildControls();
}

ScanWindow::~ScanWindow() { OnMainWindowDestroy(); }

void ScanWindow::BuildControls() {
  rangeBox_ = new QGroupBox(Utf8("扫描IP地址范围"), this);
  rangeBox_->setObjectName(Utf8("分组框1"));
  rangeBox_->setGeometry(8, 8, 312, 64);

  struct EditSpec {
    QLineEdit* ScanWindow::*field;
    QWidget* parent;
    QRect rect;
    const char* text;
  };
  const std::array<EditSpec, 5> rangeSpecs{{{nullptr, rangeBox_, {16, 24, 48, 24}, "192"},
                                            {nullptr, rangeBox_, {64, 24, 48, 24}, "168"},
                                            {nullptr, rangeBox_, {112, 24, 48, 24}, "3"},
                                            {&ScanWindow::firstValueEdit_, rangeBox_, {160, 24, 48, 24}, "1"},
                                            {&ScanWindow::lastValueEdit_, rangeBox_, {224, 24, 48, 24}, "254"}}};
  const std::array<EditSpec, 2> ownSpecs{{{&ScanWindow::ownAddressEdit_, this, {440, 8, 112, 24}, ""},
                                          {&ScanWindow::gatewayEdit_, this, {440, 40, 112, 24}, ""}}};
  int editNumber = 0;
  auto makeEdit = [&](const EditSpec& spec) {
    auto* edit = new QLineEdit(Utf8(spec.text), spec.parent);
    edit->setObjectName(Utf8("编辑框") + QString::number(++editNumber));
    edit->setGeometry(spec.rect);
    return edit;
  };
  // The octet boxes take at most 3 typed digits. The limit is a validator,
  // not a maximum length, because a line edit would cut the texts that the
  // program writes too, and the spin has no upper bound.
  auto* digitsOnly = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  auto* octetDigits = new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kOctetBoxMaxLength)), this);
  for (std::size_t i = 0; i < rangeSpecs.size(); ++i) {
    QLineEdit* edit = makeEdit(rangeSpecs[i]);
    if (i < octetEdits_.size()) {
      octetEdits_[i] = edit;
    } else {
      this->*rangeSpecs[i].field = edit;
    }
    edit->setValidator(edit == lastValueEdit_ ? digitsOnly : octetDigits);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFont(PixelFont(16));
  }
  for (const EditSpec& spec : ownSpecs) {
    QLineEdit* edit = makeEdit(spec);
    this->*spec.field = edit;
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setFont(PixelFont(14));
    edit->setFocusPolicy(Qt::ClickFocus);
  }
  const std::array<QLineEdit*, 5> chain = RangeEdits();
  for (int i = 0; i < 4; ++i) {
    chain[i]->installEventFilter(this);
    // Only the user's typing hands the focus on; texts the program writes
    // (adapter detection, the spin) leave it where it is.
    connect(chain[i], &QLineEdit::textEdited, this, [this, i](const QString& text) {
      if (MovesFocusOnContent(text)) MoveFocusFrom(i);
    });
  }

  struct LabelSpec {
    QLabel* ScanWindow::*field;
    QWidget* parent;
    QRect rect;
    const char* text;
    Qt::Alignment alignment;
    int fontPixels;  // 0: the default font
  };
  aboutPanel_ = new QGroupBox(Utf8("关于本工具"), this);
  const std::array<LabelSpec, 5> labelSpecs{
      {{&ScanWindow::dashLabel_, rangeBox_, {208, 24, 16, 24}, "-", Qt::AlignCenter, 0},
       {&ScanWindow::ownAddressTitle_, this, {336, 3, 104, 32}, "此电脑IP地址：", Qt::AlignRight | Qt::AlignVCenter, 14},
       {&ScanWindow::gatewayTitle_, this, {336, 38, 104, 32}, "此电脑网关：", Qt::AlignRight | Qt::AlignVCenter, 14},
       {&ScanWindow::statusLabel_, this, {176, 80, 464, 32}, "", Qt::AlignLeft | Qt::AlignVCenter, 12},
       {&ScanWindow::aboutText_, aboutPanel_, {16, 24, 344, 504}, "", Qt::AlignLeft | Qt::AlignTop, 16}}};
  for (std::size_t i = 0; i < labelSpecs.size(); ++i) {
    auto* label = new QLabel(Utf8(labelSpecs[i].text), labelSpecs[i].parent);
    label->setObjectName(Utf8("标签") + QString::number(i + 1));
    label->setGeometry(labelSpecs[i].rect);
    label->setAlignment(labelSpecs[i].alignment);
    if (labelSpecs[i].fontPixels != 0) label->setFont(PixelFont(labelSpecs[i].fontPixels));
    // Texts are shown as they are: a saved file's path may hold "<b>".
    label->setTextFormat(Qt::PlainText);
    this->*labelSpecs[i].field = label;
  }
  // Qt shows a line break for LF; the CR of each CR LF has no glyph.
  aboutText_->setText(Utf8(kAboutText).remove(QLatin1Char('\r')));
  aboutText_->installEventFilter(this);

  spin_ = new ui_common::SpinArrows(rangeBox_);
  spin_->setObjectName(Utf8("调节器1"));
  spin_->setGeometry(280, 16, 20, 40);
  spin_->SetOnStep([this](int step) { OnOctet3Spin(step); });

  struct ButtonSpec {
    QPushButton* ScanWindow::*field;
    QRect rect;
    const char* text;
  };
  const std::array<ButtonSpec, 3> buttonSpecs{{{&ScanWindow::scanButton_, {8, 80, 72, 32}, "扫描"},
                                               {&ScanWindow::aboutButton_, {560, 24, 72, 32}, "关于"},
                                               {&ScanWindow::saveButton_, {88, 80, 72, 32}, "保存"}}};
  for (std::size_t i = 0; i < buttonSpecs.size(); ++i) {
    auto* button = new QPushButton(Utf8(buttonSpecs[i].text), this);
    button->setObjectName(Utf8("按钮") + QString::number(i + 1));
    button->setGeometry(buttonSpecs[i].rect);
    this->*buttonSpecs[i].field = button;
  }
  saveButton_->setEnabled(false);
  connect(scanButton_, &QPushButton::clicked, this, [this] { StartScan(); });
  connect(aboutButton_, &QPushButton::clicked, this, [this] { OnAboutClick(); });
  connect(saveButton_, &QPushButton::clicked, this, [this] { SaveResults(); });

  progress_ = new QProgressBar(this);
  progress_->setObjectName(Utf8("进度条1"));
  progress_->setGeometry(8, 120, 632, 24);
  progress_->setRange(0, kProgressDefaultMax);
  progress_->setValue(0);
  progress_->setTextVisible(false);

  grid_ = new QTableWidget(this);
  grid_->setObjectName(Utf8("高级表格1"));
  grid_->setGeometry(8, 152, 632, 400);
  // The column widths are counted for a 12-pixel font.
  grid_->setFont(PixelFont(12));
  // Row 0 is the grid's own header row, so Qt's headers stay hidden.
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(22);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setItemDelegate(new HeaderRowDelegate(grid_));

  fileDialog_ = new QFileDialog(this);
  fileDialog_->setObjectName(Utf8("通用对话框1"));
  fileDialog_->setOption(QFileDialog::DontUseNativeDialog);

  aboutPanel_->setObjectName(Utf8("分组框2"));
  aboutPanel_->setGeometry(128, 16, 376, 536);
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

void ScanWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!initialised_) InitMainWindow();
}

void ScanWindow::InitMainWindow() {
  if (initialised_) return;
  initialised_ = true;
  programDirectory_ = WithTrailingSeparator(GetProgramDirectory());
  ResetGrid();
  shared_->vendors = LoadVendorTable(programDirectory_, vendorTableText_);
  DetectAdapter();
  // Said once: without privileges ARP is slower, and ping needs the system's
  // permission; a helper that was not safe to start is named.
  if (platform::CurrentNetMeans() == platform::NetMeans::kUnprivileged) {
    statusLabel_->setText(Utf8(platform::NetHelperRefusedAsUnsafe() ? ui_common::kHelperUnsafeText
                               : platform::PingSocketAllowed()      ? kUnprivilegedText
                                                                    : kUnprivilegedNoPingText));
  }
}

void ScanWindow::OnMainWindowDestroy() {
  // From here on no probe takes the lock or reaches a control.
  shared_->closed = true;
  shared_->window = nullptr;
}

void ScanWindow::closeEvent(QCloseEvent* event) {
  closing_ = true;
  QWidget::closeEvent(event);
}

void ScanWindow::ResetGrid() {
  grid_->clear();
  grid_->setColumnCount(static_cast<int>(kGridColumns.size()));
  grid_->setRowCount(1);
  // The titles keep the grid's normal weight: in bold "延时ms" would not fit
  // its 46 pixels.
  for (int column = 0; column < static_cast<int>(kGridColumns.size()); ++column) {
    grid_->setColumnWidth(column, kGridColumns[column].width);
    auto* item = new QTableWidgetItem(Utf8(kGridColumns[column].title));
    item->setBackground(palette().button());
    item->setTextAlignment(Qt::AlignCenter);
    grid_->setItem(0, column, item);
  }
  progress_->setValue(0);
}

void ScanWindow::DetectAdapter() {
  const std::optional<AdapterChoice> choice = window_scanner::DetectAdapter(adapters_());
  if (!choice) return;
  ownAddressEdit_->setText(choice->ipText);
  gatewayEdit_->setText(choice->gatewayText);
  if (choice->octets) {
    for (int i = 0; i < 3; ++i) octetEdits_[i]->setText((*choice->octets)[i]);
  }
}

std::array<QLineEdit*, 5> ScanWindow::RangeEdits() const {
  return {octetEdits_[0], octetEdits_[1], octetEdits_[2], firstValueEdit_, lastValueEdit_};
}

void ScanWindow::MoveFocusFrom(int editIndex) {
  QLineEdit* next = RangeEdits()[editIndex + 1];
  next->setFocus(Qt::OtherFocusReason);
  next->setSelection(0, kSelectOnMove);
}

bool ScanWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == aboutPanel_ || watched == aboutText_) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      if (watched == aboutPanel_) {
        OnAboutPanelClick();
      } else {
        OnAboutTextClick();
      }
    }
    return false;
  }
  const std::array<QLineEdit*, 5> chain = RangeEdits();
  for (int i = 0; i < 4; ++i) {
    if (watched != chain[i]) continue;
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (MovesFocusOnKey(key->key(), key->modifiers().testFlag(Qt::KeypadModifier),
                          key->nativeScanCode()))
        MoveFocusFrom(i);
    } else if (event->type() == QEvent::InputMethod) {
      // A key taken by an input method moves on as the period key does.
      MoveFocusFrom(i);
    }
    return false;  // the key still reaches the box
  }
  return QWidget::eventFilter(watched, event);
}

void ScanWindow::OnOctet3Spin(int step) { octetEdits_[2]->setText(SpinOctet(octetEdits_[2]->text(), step)); }

void ScanWindow::OnAboutClick() {
  aboutPanel_->show();
  aboutPanel_->raise();
}

void ScanWindow::OnAboutPanelClick() { aboutPanel_->hide(); }

void ScanWindow::OnAboutTextClick() { aboutPanel_->hide(); }

std::array<QString, 3> ScanWindow::OctetTexts() const {
  return {octetEdits_[0]->text(), octetEdits_[1]->text(), octetEdits_[2]->text()};
}

}  // namespace window_scanner
