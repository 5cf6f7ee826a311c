/*
 * Shows a network one /24 at a time as a grid of cells and reports the free address the user
 * picks. SetMap stores the map, and ShowPage copies the page for block_ into the model; the grid,
 * FocusCell, the status line and Choose then read that page, so block_ and the model must change
 * together. The grid's current index is the focus cell, kept by position when the page turns. Keys
 * reach the view through two callbacks on the grid, and the mouse through its signals and an event
 * filter.
 */
#include "app/NetworkMapView.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "app/MapLook.h"
#include "devices/NetworkRules.h"

namespace dorix {
namespace {

constexpr int kDefaultCellPixels = 24;

// Paints each cell as the map's look has it, whatever the style.
class CellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The base class's paint is not called, so selection and hover styling do not show. The kind
  // comes back from the int the model gives under kKindRole.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto kind = static_cast<CellKind>(index.data(NetworkMapModel::kKindRole).toInt());
    PaintCell(*painter, option.rect, kind, option.state.testFlag(QStyle::State_HasFocus));
  }
};

// The grid: Enter chooses the focus cell, Page Up and Page Down turn to the /24 before and after.
class MapGrid final : public QTableView {
 public:
  using QTableView::QTableView;
  std::function<void(const QModelIndex&)> choose;
  std::function<void(int)> turn;
  // Only sizeHint reads this. The header sections hold their own sizes, so SetCellPixels sets
  // both; changing one alone would leave the grid cut off or with a gap.
  int cellPixels = kDefaultCellPixels;

  // The hint has to hold the whole grid, since the size policy is fixed and the scroll bars are
  // off. At 24 pixels the cells take 16 * 24 = 384 each way, plus a header and the frame on both
  // sides.
  QSize sizeHint() const override {
    const int frame = 2 * frameWidth();
    return {verticalHeader()->sizeHint().width() + kMapSide * cellPixels + frame,
            horizontalHeader()->sizeHint().height() + kMapSide * cellPixels + frame};
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Enter:
      case Qt::Key_Return:
        // Taken here: a dialog's default button never sees it.
        if (choose) choose(currentIndex());
        event->accept();
        return;
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        // At the first or last /24 the step goes nowhere, because ShowBlock clamps it; the key is
        // still taken.
        if (turn) turn(event->key() == Qt::Key_PageUp ? -1 : 1);
        event->accept();
        return;
      default: QTableView::keyPressEvent(event);
    }
  }
};

// Draws with the same PaintCell as the grid, so the legend follows any change of look. The fill
// comes first because a new pixmap's contents are undefined.
QPixmap Swatch(CellKind kind) {
  QPixmap pixmap(18, 18);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  PaintCell(painter, QRectF(0, 0, 18, 18), kind);
  return pixmap;
}

}  // namespace

void NetworkMapModel::SetPage(MapPage page) {
  page_ = std::move(page);
  // The same 256 cells with new contents: the focus cell stays where it is.
  emit dataChanged(index(0, 0), index(kMapSide - 1, kMapSide - 1));
  emit headerDataChanged(Qt::Vertical, 0, kMapSide - 1);
}

QVariant NetworkMapModel::data(const QModelIndex& index, int role) const {
  // Checked before the page is indexed; anything outside the grid gets an empty value.
  if (!index.isValid() || index.row() >= kMapSide || index.column() >= kMapSide) return {};
  const MapCell& cell = page_.At(index.row(), index.column());
  switch (role) {
    case Qt::DisplayRole: return LookOf(cell.kind).letter;
    case Qt::AccessibleTextRole: return cell.text;
    // The facts name what devices sent and files hold: shown escaped, never as markup.
    case Qt::ToolTipRole: return QStringLiteral("<qt>%1</qt>").arg(cell.text.toHtmlEscaped());
    case kKindRole: return static_cast<int>(cell.kind);
    case kAddressRole: return QVariant::fromValue(cell.address.Number());
    default: return {};
  }
}

QVariant NetworkMapModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0 || section >= kMapSide) return {};
  // A row starts at .0, .16, ... of the /24; a column adds 0 to 15.
  if (orientation == Qt::Vertical) return QStringLiteral(".%1").arg(section * kMapSide);
  return QString::number(section);
}

Qt::ItemFlags NetworkMapModel::flags(const QModelIndex& index) const {
  // Enabled is what lets a cell become the current one and be clicked. Without an editable flag
  // the cells stay read-only.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

NetworkMapView::NetworkMapView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("NetworkMapView"));
  const auto arrow = [this](Qt::ArrowType type, const char* name, const QString& caption) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setArrowType(type);
    b->setAccessibleName(caption);
    b->setToolTip(caption);
    return b;
  };
  previous_ = arrow(Qt::LeftArrow, "PreviousBlock", QStringLiteral("Previous /24"));
  next_ = arrow(Qt::RightArrow, "NextBlock", QStringLiteral("Next /24"));
  caption_ = new QLabel(this);
  caption_->setObjectName(QStringLiteral("NetworkMapCaption"));
  caption_->setTextFormat(Qt::PlainText);
  caption_->setAlignment(Qt::AlignCenter);

  // Kept under its own type as well, because choose and turn do not exist on the QTableView that
  // grid_ points to.
  auto* grid = new MapGrid(this);
  grid_ = grid;
  grid_->setObjectName(QStringLiteral("NetworkMapGrid"));
  // Must come before the selection model is connected below: setModel gives the view a new one.
  // The view does not own the model.
  grid_->setModel(&model_);
  grid_->setItemDelegate(new CellDelegate(grid_));
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab then leaves the grid for the next control instead of stepping through its cells.
  grid_->setTabKeyNavigation(false);
  grid_->setShowGrid(false);
  // Without tracking, the entered signal would come only while a mouse button is held, and the
  // status line would not follow the pointer.
  grid_->setMouseTracking(true);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (QHeaderView* header : {grid_->horizontalHeader(), grid_->verticalHeader()}) {
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
  }
  SetCellPixels(kDefaultCellPixels);
  grid_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Mouse events of an item view go to its viewport, so the filter that waits for Leave sits there
  // and not on the grid.
  grid_->viewport()->installEventFilter(this);
  grid->choose = [this](const QModelIndex& index) { Choose(index); };
  grid->turn = [this](int by) { ShowBlock(block_ + by); };

  auto* legend = new QWidget(this);
  legend->setObjectName(QStringLiteral("NetworkMapLegend"));
  legend->setAccessibleName(QStringLiteral("Legend"));
  auto* legendLayout = new QGridLayout(legend);
  legendLayout->setContentsMargins(0, 0, 0, 0);
  legendLayout->setVerticalSpacing(2);
  // Relies on the CellKind values running from 0 to kCellKinds - 1 without gaps.
  for (int k = 0; k < kCellKinds; ++k) {
    const auto kind = static_cast<CellKind>(k);
    auto* swatch = new QLabel(legend);
    swatch->setPixmap(Swatch(kind));
    const QString letter = LookOf(kind).letter;
    swatch->setAccessibleName(letter.isEmpty() ? QStringLiteral("no letter") : letter);
    auto* name = new QLabel(CellKindName(kind), legend);
    name->setTextFormat(Qt::PlainText);
    legendLayout->addWidget(swatch, k, 0);
    legendLayout->addWidget(name, k, 1);
  }
  // The empty row after the last kind takes the spare height, so the legend's rows stay together
  // at the top.
  legendLayout->setRowStretch(kCellKinds, 1);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("NetworkMapStatus"));
  status_->setTextFormat(Qt::PlainText);  // it names what devices sent: never markup
  status_->setWordWrap(true);

  auto* top = new QHBoxLayout;
  top->addWidget(previous_);
  top->addWidget(caption_, 1);
  top->addWidget(next_);
  auto* middle = new QHBoxLayout;
  middle->addWidget(grid_, 0, Qt::AlignTop);
  middle->addWidget(legend, 0);
  middle->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top);
  layout->addLayout(middle);
  layout->addWidget(status_);

  connect(previous_, &QToolButton::clicked, this, [this] { ShowBlock(block_ - 1); });
  connect(next_, &QToolButton::clicked, this, [this] { ShowBlock(block_ + 1); });
  connect(grid_, &QTableView::clicked, this, &NetworkMapView::Choose);
  connect(grid_, &QTableView::entered, this, &NetworkMapView::ShowStatus);
  // A key press that moves the focus cell makes the line tell of that cell, even while the pointer
  // rests on another.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowStatus({}); });
  // Last, since it writes to the caption, the buttons, the grid and the status line made above. No
  // map is set yet, so the caption reads "No network".
  ShowPage();
}

void NetworkMapView::SetMap(NetworkMap map) {
  const Ipv4Network before = map_.Network();
  // Compared before the move below replaces map_. shown_ keeps the first map from counting as a
  // repeat of the default one.
  const bool same = shown_ && map.Network().Base() == before.Base() && map.Network().Mask() == before.Mask();
  map_ = std::move(map);
  shown_ = true;
  // The same network has the same blocks, so block_ is still in range and only the contents need
  // fetching again.
  if (same) {
    ShowPage();
    return;
  }
  block_ = map_.HomeBlock();
  ShowPage();
  const auto& cells = model_.Page().cells;
  const auto free = std::find_if(cells.begin(), cells.end(), [](const MapCell& c) { return c.kind == CellKind::Free; });
  // With no free cell in the block the focus goes to cell 0. Otherwise the position splits into
  // row and column: 37 gives row 37 / 16 = 2 and column 37 % 16 = 5.
  const int at = free == cells.end() ? 0 : static_cast<int>(free - cells.begin());
  grid_->setCurrentIndex(model_.index(at / kMapSide, at % kMapSide));
}

void NetworkMapView::ShowBlock(int block) {
  // Needs a block count of at least 1, as std::clamp requires its upper bound not to be below the
  // lower.
  const int to = std::clamp(block, 0, map_.BlockCount() - 1);
  if (to == block_) return;
  block_ = to;
  ShowPage();
}

bool NetworkMapView::ShowAddress(Ipv4Address address) {
  const auto block = map_.BlockOf(address);
  // Returns before anything changes, so a failed call leaves the page and the focus as they were.
  if (!block) return false;
  block_ = *block;
  ShowPage();
  // The last octet is the cell's position in the /24: 200 lands in row 12, column 8.
  const int at = address.Octet(3);
  grid_->setCurrentIndex(model_.index(at / kMapSide, at % kMapSide));
  return true;
}

// Hands out a copy, which stays as it was when the page is turned or the map replaced.
std::optional<MapCell> NetworkMapView::FocusCell() const {
  const QModelIndex current = grid_->currentIndex();
  if (!current.isValid()) return std::nullopt;
  return model_.Page().At(current.row(), current.column());
}

QString NetworkMapView::StatusText() const { return status_->text(); }

std::vector<QWidget*> NetworkMapView::Controls() const { return {previous_, next_, grid_}; }

void NetworkMapView::SetCellPixels(int pixels) {
  // The cast holds because the constructor makes grid_ a MapGrid. The value is set before
  // updateGeometry, which has the layout ask sizeHint again.
  static_cast<MapGrid*>(grid_)->cellPixels = pixels;
  for (QHeaderView* header : {grid_->horizontalHeader(), grid_->verticalHeader()}) {
    // The minimum first: a default below the style's minimum would be raised to it.
    header->setMinimumSectionSize(pixels);
    header->setDefaultSectionSize(pixels);
  }
  grid_->updateGeometry();
  updateGeometry();
}

bool NetworkMapView::eventFilter(QObject* watched, QEvent* event) {
  // The pointer left the grid: the line says the focus cell again.
  if (watched == grid_->viewport() && event->type() == QEvent::Leave) ShowStatus({});
  return QWidget::eventFilter(watched, event);
}

void NetworkMapView::ShowPage() {
  // The model is filled first, because ShowStatus at the end reads the cell's text from it.
  model_.SetPage(map_.Page(block_));
  const Ipv4Network& network = map_.Network();
  const Ipv4Network block = map_.Block(block_);
  const int count = map_.BlockCount();
  QString caption;
  if (!shown_) {
    caption = QStringLiteral("No network");
  } else if (count > 1) {
    // Shown when the network spans several blocks; block_ counts from 0, so block 2 of 16 reads
    // "(3 of 16)".
    caption =
        QStringLiteral("%1 of %2 (%3 of %4)").arg(NetworkText(block), NetworkText(network)).arg(block_ + 1).arg(count);
  } else if (network.Mask() != block.Mask()) {
    // One block whose mask differs from the network's, such as a /26 drawn inside its /24: both
    // are named.
    caption = QStringLiteral("%1 in %2").arg(NetworkText(network), NetworkText(block));
  } else {
    caption = NetworkText(network);
  }
  caption_->setText(caption);
  grid_->setAccessibleName(QStringLiteral("Network map of %1").arg(NetworkText(block)));
  previous_->setEnabled(block_ > 0);
  // With 4 blocks, block_ 3 is the last: 3 + 1 < 4 is false and the button goes grey. The tooltips
  // below use the same tests, so no block outside the map is asked for.
  next_->setEnabled(block_ + 1 < count);
  previous_->setToolTip(block_ > 0 ? QStringLiteral("Previous /24 (%1)").arg(NetworkText(map_.Block(block_ - 1)))
                                   : QStringLiteral("Previous /24"));
  next_->setToolTip(block_ + 1 < count ? QStringLiteral("Next /24 (%1)").arg(NetworkText(map_.Block(block_ + 1)))
                                       : QStringLiteral("Next /24"));
  // Turning the page leaves the current index alone, so currentChanged does not fire and the line
  // has to be refreshed here.
  ShowStatus({});
}

void NetworkMapView::ShowStatus(const QModelIndex& hovered) {
  // An invalid index stands for "no pointer" and falls back to the focus cell; when that is
  // invalid too, the line is emptied.
  const QModelIndex shown = hovered.isValid() ? hovered : grid_->currentIndex();
  status_->setText(shown.isValid() ? model_.Page().At(shown.row(), shown.column()).text : QString());
}

void NetworkMapView::Choose(const QModelIndex& index) {
  if (!index.isValid()) return;
  const MapCell& cell = model_.Page().At(index.row(), index.column());
  // Clicks and Enter both end here, and other kinds of cell are passed over silently. The signal
  // takes the address by value, so a receiver may call SetMap, which replaces the page that cell
  // refers to.
  if (cell.kind == CellKind::Free) emit freeAddressChosen(cell.address);
}

}  // namespace dorix
