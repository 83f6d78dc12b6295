#include "client/base/kernel/PPDataSetFormat.h"

PPDataSetFormat::~PPDataSetFormat() = default;
