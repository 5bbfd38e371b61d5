/*
 * Measures the time since UpdatePage last showed a page; a negative span never counts.
 */
#include "tfmainform.h"

bool TFMainform::TooSoonAfterPageChange() const {
    if (!page_shown_) {
        return false;
    }
    const std::int64_t since = view_.now_ms() - page_shown_at_;
    return since >= 0 && since < view_.double_click_ms();
}
