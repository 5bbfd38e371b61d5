// The window system's modal message box on Qt: the text and caption as given,
// no icon, an OK button or Yes and No buttons.
#pragma once

#include <string>

class QWidget;

// Shows the box owned by owner (none when null) and returns the answer
// (platform::id_ok, id_yes or id_no). A question closed without an answer is no.
int show_message_box(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags);
