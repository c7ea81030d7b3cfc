// The console's message boxes, all titled "Orlan System Monitor".
// showTimedMessage closes its box by itself (pressing the default button)
// when its time is up; showMessage waits for the user.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace osm::console {

void showTimedMessage(QWidget* owner, int milliseconds, const QString& text, QMessageBox::Icon icon);
void showMessage(QWidget* owner, const QString& text, QMessageBox::Icon icon = QMessageBox::Information);

// Tests see the texts instead of a modal box: while a hook is set, no box is
// shown and the calls return at once.
using MessageHook = std::function<void(const QString& text, int milliseconds)>;
void setMessageHook(MessageHook hook);

// A Yes/No question with the exclamation icon; true for Yes.
bool askYesNo(QWidget* owner, const QString& title, const QString& text);
// Tests answer instead of the user: while a hook is set it gives the answer.
using QuestionHook = std::function<bool(const QString& text)>;
void setQuestionHook(QuestionHook hook);

}  // namespace osm::console
