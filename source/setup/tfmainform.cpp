#include "tfmainform.h"

std::string application_title_text() {
    return std::string("Quillon ") + quillon_version;
}

TFMainform::TFMainform(WizardView& view) : view_(view) {
    view_.create_window(mainform_description(), *this);
    Page = 1;
    Building = false;
    StopBuild = false;
}
