#include "client/program/PPUpgrader.h"

PPUpgrader::~PPUpgrader() = default;

void PPUpgrader::Check() {}
