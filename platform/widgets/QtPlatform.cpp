#include "platform/widgets/QtPlatform.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace dorix {
namespace {

// Modal, captioned with the application's title, one OK button, centred on the screen. The
// text is shown as it is: a device or a user may have typed anything into it.
void Show(QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, QString::fromLatin1(kApplicationTitle), text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.setObjectName(icon == QMessageBox::NoIcon ? QStringLiteral("MessageBox") : QStringLiteral("ErrorBox"));
  box.exec();
}

}  // namespace

void QtDialogs::ShowMessage(const QString& text) { Show(QMessageBox::NoIcon, text); }

void QtDialogs::ShowError(const QString& message) { Show(QMessageBox::Critical, message); }

bool QtDialogs::Ask(const QString& question) {
  QMessageBox box(QMessageBox::Question, QString::fromLatin1(kApplicationTitle), question,
                  QMessageBox::Yes | QMessageBox::No);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::No);  // a slip of Enter sends nothing
  box.setObjectName(QStringLiteral("QuestionBox"));
  return box.exec() == QMessageBox::Yes;
}

void QtDialogs::AskMeanwhile(const QString& question, std::function<void(bool)> answered) {
  // Shown, not run: its answer comes from the event loop that whoever asked keeps pumping.
  auto* box = new QMessageBox(QMessageBox::Question, QString::fromLatin1(kApplicationTitle), question,
                              QMessageBox::Yes | QMessageBox::No);
  box->setTextFormat(Qt::PlainText);
  box->setDefaultButton(QMessageBox::No);
  box->setObjectName(QStringLiteral("QuestionBox"));
  box->setWindowModality(Qt::ApplicationModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::finished, box, [box, answered = std::move(answered)] {
    if (answered) answered(box->clickedButton() == box->button(QMessageBox::Yes));
  });
  box->show();
}

std::optional<QString> QtDialogs::AskSavePath(const QString& suggestedName, const QString& filter) {
  const QString path =
      QFileDialog::getSaveFileName(nullptr, QString::fromLatin1(kApplicationTitle), suggestedName, filter);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QString> QtDialogs::AskOpenPath(const QString& filter) {
  const QString path = QFileDialog::getOpenFileName(nullptr, QString::fromLatin1(kApplicationTitle), QString(), filter);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

void DesktopShell::OpenUrl(const QString& url) {
  // Taken as the user sees it; what the browser makes of it is the browser's business.
  QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

}  // namespace dorix
