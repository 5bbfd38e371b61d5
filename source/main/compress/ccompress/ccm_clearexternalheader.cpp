/*
 * Sets the CCompress object's external field to zero, and nothing else.
 */
#include "ccompress.h"

void ccm_clearexternalheader(CCompress& c) {
    c.external = 0;
}
