#include "ccompress.h"

// Every other field is set by the setters or by the run itself.
CCompress::CCompress() {
    external = 0;
    reporterrors = 1;
}
