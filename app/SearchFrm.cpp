#include "app/SearchFrm.h"

#include "ui_SearchFrm.h"

namespace dorix {

TSearchFrm::TSearchFrm(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TSearchFrm>()) {
  ui_->setupUi(this);
}

TSearchFrm::~TSearchFrm() = default;

}  // namespace dorix
