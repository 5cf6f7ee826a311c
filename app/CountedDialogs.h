// The window's boxes, counted while they wait for the user: the watch does not search while one
// is open (what it would change is what the box is about).
#pragma once

#include <memory>

#include "platform/Dialogs.h"

namespace dorix {

class CountedDialogs final : public Dialogs {
 public:
  explicit CountedDialogs(std::unique_ptr<Dialogs> dialogs) : dialogs_(std::move(dialogs)) {}

  // Boxes waiting now.
  int Open() const { return open_; }

  void ShowMessage(const QString& text) override {
    Held held(open_);
    dialogs_->ShowMessage(text);
  }
  void ShowError(const QString& message) override {
    Held held(open_);
    dialogs_->ShowError(message);
  }
  bool Ask(const QString& question) override {
    Held held(open_);
    return dialogs_->Ask(question);
  }
  void AskMeanwhile(const QString& question, std::function<void(bool)> answered) override {
    ++open_;
    dialogs_->AskMeanwhile(question, [this, answered = std::move(answered)](bool yes) {
      --open_;
      if (answered) answered(yes);
    });
  }
  std::optional<QString> AskSavePath(const QString& suggestedName, const QString& filter) override {
    Held held(open_);
    return dialogs_->AskSavePath(suggestedName, filter);
  }
  std::optional<QString> AskOpenPath(const QString& filter) override {
    Held held(open_);
    return dialogs_->AskOpenPath(filter);
  }

 private:
  struct Held {
    explicit Held(int& count) : count_(count) { ++count_; }
    ~Held() { --count_; }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    int& count_;
  };

  std::unique_ptr<Dialogs> dialogs_;
  int open_ = 0;
};

}  // namespace dorix
