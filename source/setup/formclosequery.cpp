/*
 * Asks the close protocol whether the window may close, and puts its stop or exit question to the
 * user when it wants one.
 */
#include "platform.h"
#include "tfmainform.h"

void TFMainform::FormCloseQuery(bool& can_close) {
    using Request = CloseProtocol::Request;
    const Request request = close_.on_close_request(view_.caption(Control::BNext) == caption_finish);
    // A plain close or refusal stands unless a question follows.
    can_close = request == Request::close;
    if (request == Request::ask_stop || request == Request::ask_exit) {
        const char* question = request == Request::ask_stop ? text_stop_building : text_exit;
        const bool yes = view_.message_box(question, caption_confirm, platform::mb_yesno) == platform::id_yes;
        can_close = close_.on_answer(request, yes);
    }
}
