#include "ccompress.h"

// Every field has its default; these two are the ones construction promises.
CCompress::CCompress() {
    external = 0;
    reporterrors = 1;
}
