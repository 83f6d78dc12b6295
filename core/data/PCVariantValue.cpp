// The class is header-only; this unit gives its meta-object a home in the library.
#include "core/data/PCVariantValue.h"
