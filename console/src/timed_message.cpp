/*
 * Shows the console's message and yes/no boxes, or hands their text to hooks kept in
 * function-local statics; a set hook replaces the box entirely. The timed box closes itself when a
 * single-shot timer clicks its default button, or its Ok button if there is no default.
 */
#include "timed_message.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTimer>

#include "console_state.h"

namespace osm::console {
namespace {

MessageHook& hook() {
  static MessageHook installed;
  return installed;
}

QuestionHook& questionHook() {
  static QuestionHook installed;
  return installed;
}

}  // namespace

void setQuestionHook(QuestionHook installed) { questionHook() = std::move(installed); }

bool askYesNo(QWidget* owner, const QString& title, const QString& text) {
  // The question hook receives only the text; the title and owner are not passed on.
  if (questionHook()) return questionHook()(text);
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, owner);
  return box.exec() == QMessageBox::Yes;
}

void setMessageHook(MessageHook installed) { hook() = std::move(installed); }

void showTimedMessage(QWidget* owner, int milliseconds, const QString& text, QMessageBox::Icon icon) {
  if (hook()) {
    hook()(text, milliseconds);
    return;
  }
  QMessageBox box(icon, QString::fromLatin1(kProductName), text, QMessageBox::Ok, owner);
  box.setWindowModality(Qt::ApplicationModal);
  // The timer lives in this stack frame, so it is destroyed and cannot fire once exec returns,
  // even when the user closed the box first.
  QTimer closer;
  closer.setSingleShot(true);
  QObject::connect(&closer, &QTimer::timeout, &box, [&box] {
    QAbstractButton* button = box.defaultButton();
    if (button == nullptr) button = box.button(QMessageBox::Ok);
    if (button != nullptr) button->click();
  });
  closer.start(milliseconds);
  box.exec();
}

void showMessage(QWidget* owner, const QString& text, QMessageBox::Icon icon) {
  if (hook()) {
    // Zero milliseconds tells the hook that this box has no time-out.
    hook()(text, 0);
    return;
  }
  QMessageBox box(icon, QString::fromLatin1(kProductName), text, QMessageBox::Ok, owner);
  box.exec();
}

}  // namespace osm::console
