// Shared by the dialog tests: scripted prompts installed for one test, and leaving a field.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>
#include <ostream>

#include "ui/frame/user_prompts.h"

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace dialog_test {

// Every test runs with scripted prompts, so no box is ever shown.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::SetPrompts(&prompts); }
  void TearDown() override { ui::SetPrompts(nullptr); }
  ui::ScriptedPrompts prompts;
};

// The user leaves a field with the Tab key.
inline void Leave(QWidget* field) {
  QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(field, &event);
}

}  // namespace dialog_test
