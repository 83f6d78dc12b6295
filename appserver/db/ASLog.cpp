/*
 * Defines logging categories that start at info level: debug lines stay off until a Qt filter rule
 * turns them on by the quoted name, as "qv.appserver.db.debug=true" does for the database layer.
 */
#include "appserver/db/ASLog.h"

Q_LOGGING_CATEGORY(lcASDB, "qv.appserver.db", QtInfoMsg)
Q_LOGGING_CATEGORY(lcASBase, "qv.appserver.base", QtInfoMsg)
Q_LOGGING_CATEGORY(lcASMarket, "qv.appserver.market", QtInfoMsg)
Q_LOGGING_CATEGORY(lcASEnterprise, "qv.appserver.enterprise", QtInfoMsg)
Q_LOGGING_CATEGORY(lcASInvoker, "qv.appserver.invoker", QtInfoMsg)
Q_LOGGING_CATEGORY(lcASMeta, "qv.appserver.meta", QtInfoMsg)
Q_LOGGING_CATEGORY(lcASCache, "qv.appserver.cache", QtInfoMsg)
Q_LOGGING_CATEGORY(lcASFacade, "qv.appserver.facade", QtInfoMsg)
Q_LOGGING_CATEGORY(lcASSample, "qv.appserver.sample", QtInfoMsg)
Q_LOGGING_CATEGORY(lcASData, "qv.appserver.data", QtInfoMsg)
Q_LOGGING_CATEGORY(lcASRight, "qv.appserver.right", QtInfoMsg)
Q_LOGGING_CATEGORY(lcASSystem, "qv.appserver.system", QtInfoMsg)
