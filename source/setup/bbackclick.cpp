#include "tfmainform.h"

void TFMainform::BBackClick() {
    if (Page > 1) {
        Page -= 1;
    }
    UpdatePage();
}
