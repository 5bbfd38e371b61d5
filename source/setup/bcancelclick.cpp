/*
 * Cancel only asks the view to close the wizard's window.
 */
#include "tfmainform.h"

void TFMainform::BCancelClick() {
    view_.request_close();
}
