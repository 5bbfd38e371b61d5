#include "tfmainform.h"

void TFMainform::BBackClick() {
    if (TooSoonAfterPageChange()) {
        return;
    }
    if (Page > 1) {
        Page -= 1;
    }
    UpdatePage();
}
