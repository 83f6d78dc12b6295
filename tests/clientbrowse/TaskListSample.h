#pragma once
// A task list's rows for the tests: ORDER.TASKS, the orders of at least :MINAMT with their ID as
// the task's "tranid" and the task's description as "sm", in a grid format LIST.
#include <QString>

inline QString taskListAttributeSQL() {
    return QStringLiteral(
        "insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, "
        "createby, createtime, modifyby, modifytime, estatus) values (995, 2, 'TASKS', '任务', '<ATTRIBUTE "
        "TYPE=\"DS\" PROGID=\"PPDOMAINDATASETSVR\"><RETRIEVE><SQL>select orderid, orderid as tranid, ecode, "
        "amount, :SM as sm from t_order where amount &gt;= :MINAMT order by orderid</SQL><IDCOLS>orderid</IDCOLS>"
        "<COLUMNS><COL CODE=\"orderid\" DBNAME=\"t_order.orderid\" DATATYPE=\"3\" NAME=\"ID\"/><COL CODE=\"ecode\" "
        "DBNAME=\"t_order.ecode\" DATATYPE=\"1\" NAME=\"订单号\"/><COL CODE=\"amount\" DBNAME=\"t_order.amount\" "
        "DATATYPE=\"6\" NAME=\"金额\"/></COLUMNS><PARAMS><PARAM CODE=\"MINAMT\" DATATYPE=\"6\"/><PARAM "
        "CODE=\"SM\" DATATYPE=\"1\"/><PARAM CODE=\"TABLE\" DATATYPE=\"1\"/><PARAM CODE=\"ID\" DATATYPE=\"1\"/>"
        "<PARAM CODE=\"ATTID\" DATATYPE=\"1\"/></PARAMS></RETRIEVE><ALIASES><ALIAS CODE=\"\" NAME=\"全部\"/>"
        "</ALIASES><FORMATS><FORMAT CODE=\"LIST\" STYLE=\"STRINGGRID\"><OBJECT TYPE=\"COL\" CODE=\"ecode\" "
        "LABEL=\"订单号\"/><OBJECT TYPE=\"COL\" CODE=\"sm\" LABEL=\"任务\"/></FORMAT></FORMATS></ATTRIBUTE>', '', "
        "'6.1', 'admin', "
        "'2024-01-02 09:00:00', 'admin', '2024-01-02 09:00:00', 1)");
}

// The view action text of a task list over ORDER.TASKS, ID "TASKS", with the task
// rows first and the list after.
inline QString taskListViewAction(const QString& extraItemAttributes = QString()) {
    return QStringLiteral("<TASKLIST ERI=\".ORDER.TASKS\"><TASK FLOWERI=\".ORDER.EDIT\" PARAMS=\"MINAMT=100 + "
                          "50\"> 大额 </TASK></TASKLIST><ITEM TYPE=\"TASK\" ID=\"TASKS\" LABEL=\"任务\" "
                          "ERI=\".ORDER.TASKS\" FORMATES=\"LIST\" PATH=\"T\"%1/>")
        .arg(extraItemAttributes);
}
