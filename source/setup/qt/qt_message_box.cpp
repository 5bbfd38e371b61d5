/*
 * Turns the platform's message-box flags into a modal QMessageBox with no icon, runs it, and maps
 * the button pressed to a platform answer code.
 */
#include "qt_message_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "platform.h"

int show_message_box(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags) {
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
    box.setIcon(QMessageBox::NoIcon);
    // Only the low four bits choose the buttons: any value other than platform::mb_yesno gets a
    // lone OK.
    const bool question = (flags & 0x0F) == platform::mb_yesno;
    if (question) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    for (QAbstractButton* button : box.buttons()) {
        button->setIcon(QIcon());  // plain buttons, as the system's box has
    }
    box.exec();
    // A box closed without a button gives a null clickedButton, which standardButton maps to
    // NoButton, so an unanswered question returns id_no.
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    if (!question) {
        return platform::id_ok;
    }
    return pressed == QMessageBox::Yes ? platform::id_yes : platform::id_no;
}
