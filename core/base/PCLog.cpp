/*
 * Gives each core logging category its one definition, with its filter name and default level.
 */
#include "core/base/PCLog.h"

// QtInfoMsg leaves debug lines off until a filter rule such as qv.core.base.debug=true enables
// them.
Q_LOGGING_CATEGORY(lcCoreBase, "qv.core.base", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCoreFormula, "qv.core.formula", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCoreScript, "qv.core.script", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCoreSession, "qv.core.session", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCoreTools, "qv.core.tools", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCoreMeta, "qv.core.meta", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCoreData, "qv.core.data", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCoreGui, "qv.core.gui", QtInfoMsg)
