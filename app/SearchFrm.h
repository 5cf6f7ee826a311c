#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TSearchFrm;
}

namespace dorix {

class StringGridModel;

// The main window.
class TSearchFrm : public QWidget {
  Q_OBJECT
 public:
  explicit TSearchFrm(QWidget* parent = nullptr);
  ~TSearchFrm() override;

 private:
  std::unique_ptr<Ui::TSearchFrm> ui_;
};

}  // namespace dorix
